// Tests of the controls dialog on the offscreen platform, its saves read back by the game's own zarvo.cfg reader.
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/key_names.h"
#include "controls_values.h"
#include "core/extra_settings.h"
#include "fit_text.h"
#include "frm_controls.h"

namespace zarvo::config {
namespace {

// Drives the controls dialog with simulated clicks and key events, and judges its saves by what
// LoadExtraSettings makes of the file, so that dialog and game are held to one reading. init gives
// a test a fresh temporary folder; a test may then Write a file, and must Open the dialog before
// it touches a control, Press a key or Save. Message boxes go to a callback that fills m_titles
// and m_texts, so an empty m_titles after Save means that no failure was reported. Data functions
// supply the rows that the test of the same name fetches.
const QString FailedTitle = QStringLiteral("Не сохранено");

// encodeName gives the bytes Qt itself uses for file names, so Qt and the standard library open
// the same file.
std::filesystem::path ToStd(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The result of the lookup is used unchecked, so the name must be one the key table has.
int ScanOf(const char* name) { return KeyByName(name)->Scan; }

// Everything the game takes from a file, by the scan codes it steers with.
ExtraSettings Expected(std::array<const char*, 8> keys, int32_t firstPad, bool rumble, bool windowed, int32_t cap,
                       int32_t volume = DefaultVolume) {
    // Starts from the game's defaults, so a setting that is not passed in is still compared, at
    // its default. The keys come in binding order: left, right, up, down for player 1, then the
    // same for player 2.
    ExtraSettings s;
    for (std::size_t i = 0; i < keys.size(); ++i) s.Keys[i] = ScanOf(keys[i]);
    s.FirstPadPlays = firstPad;
    s.Rumble = rumble;
    s.Windowed = windowed;
    s.MaxFrameRate = cap;
    s.Volume = volume;
    return s;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, calling init
// before and cleanup after each one, and for each data row. Slots ending in _data fill the table
// for the test they are named after. A helper must therefore stay out of the slots section, or it
// would run as a test.
class FrmControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithTheGamesDefaultsWithoutAFile();
    void showsWhatTheGameReads_data();
    void showsWhatTheGameReads();
    void longValuesReadAsTheGameReadsThem();
    void aPressedKeyIsBoundByItsScanCodeAndShownByItsLayoutName();
    void refusesKeysTheGameWouldRefuse_data();
    void refusesKeysTheGameWouldRefuse();
    void keypadEnterIsFree();
    void keysReadFromTheFileAreNamedByTheLayout();
    void layoutNames_data();
    void layoutNames();
    void clickingElsewhereEndsTheWait();
    void savesWhatTheGameReadsBack();
    void aSaveKeepsOtherLinesAndWritesNoComment();
    void aNewFileHoldsEveryKeyByItsTableName();
    void failedSavesShowTheBox_data();
    void failedSavesShowTheBox();
    void installedCopyMakesItsSettingsFolder();
    void withoutAHomeTheBoxNamesTheUsualPlace();
    void escapeClosesWithoutSaving();
    void refusalLinesStayInTheirLabel();
    void fitsTheScreen();
    void captionsFitWithAWiderFace();

private:
    // The path a portable copy in m_folder uses; Write and the checks depend on its matching what
    // PortablePaths gives the dialog.
    QString File() const { return m_folder->path() + "/kestrum/zarvo.cfg"; }
    void Write(const QByteArray& content) const;
    void Open(const InstallPaths& paths);
    void Open() { Open(PortablePaths(ToStd(m_folder->path()))); }
    KeyButton* Key(std::size_t i) const {
        // Buttons are found by setting name, so their object names must equal the names written in
        // the file. A bare pointer is passed, which Qt reads up to a null character, so the names
        // must be null-terminated.
        return m_form->findChild<KeyButton*>(QString::fromLatin1(BindingSettingNames[i].data()));
    }
    QString Refused() const { return m_form->findChild<QLabel*>(QStringLiteral("lblRefused"))->text(); }
    void Press(std::size_t i, int evdev, int qtKey, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // A real click on the button, so the test goes through the same handler as a user.
    void Save() { QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton); }
    template <class T>
    T* Child(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }

    // Declared before the form: members are destroyed in reverse order, so the dialog goes before
    // the folder it works in.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FrmControls> m_form;
    // Titles and texts of the boxes shown, in step: entry i of both lists belongs to the same box.
    QStringList m_titles;
    QStringList m_texts;
};

void FrmControlsTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    // A save in a portable copy needs this folder to exist already; failedSavesShowTheBox removes
    // it to make the save fail.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("kestrum")));
    m_titles.clear();
    m_texts.clear();
}

void FrmControlsTest::cleanup() {
    // The dialog is closed first, while its folder still exists; deleting the QTemporaryDir
    // removes the files on disk.
    m_form.reset();
    m_folder.reset();
}

void FrmControlsTest::Write(const QByteArray& content) const {
    // Opened without the Text flag, so \r\n and \n reach the disk as the test wrote them. The file
    // is closed when this function returns, before a dialog reads it.
    QFile file(File());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

void FrmControlsTest::Open(const InstallPaths& paths) {
    // Stands in for the message box: it records the words and returns at once, where a modal box
    // would wait for a click. It captures this, so the form must not outlive the test object.
    m_form = std::make_unique<FrmControls>(paths, [this](QWidget*, const QString& title, const QString& text) {
        m_titles << title;
        m_texts << text;
    });
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));  // so the focus checks below mean something
}

// A key as the X server delivers it: Qt's native scan code is the evdev code plus 8.
void FrmControlsTest::Press(std::size_t i, int evdev, int qtKey, const QString& text, Qt::KeyboardModifiers mods) {
    KeyButton* button = Key(i);
    // The click starts the wait for a key. The check after it makes sure that the event sent next
    // is captured, not handled as an ordinary key press.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->Capturing());
    // J is evdev 36 and so arrives as native code 44. A caller passes -8 to get native code 0.
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, static_cast<quint32>(evdev + 8), 0, 0, text);
    QApplication::sendEvent(button, &press);
    // The release goes to the same button, and the wait is checked after it: a release of Space
    // that clicked the button and began a new wait would fail there.
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, static_cast<quint32>(evdev + 8), 0, 0, text);
    QApplication::sendEvent(button, &release);
    QVERIFY(!button->Capturing());
}

// Pins the defaults with no file present. Both the values and the empty complaint line matter,
// since a missing file is not an error.
void FrmControlsTest::opensWithTheGamesDefaultsWithoutAFile() {
    Open();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Управление"));
    const QStringList shown{"Left", "Right", "Up", "Down", "A", "D", "W", "S"};
    for (std::size_t i = 0; i < BindingCount; ++i) QCOMPARE(Key(i)->text(), shown[static_cast<int>(i)]);
    // The list index is one less than the setting: index 1 is FirstPadPlays = 2.
    QCOMPARE(Child<QComboBox>("cmbFirstPad")->currentIndex(), 1);
    QVERIFY(Child<QCheckBox>("chkRumble")->isChecked());
    QVERIFY(!Child<QCheckBox>("chkWindowed")->isChecked());
    QCOMPARE(Child<QLineEdit>("txtFrameRate")->text(), QStringLiteral("0"));
    QCOMPARE(Child<QLineEdit>("txtVolume")->text(), QStringLiteral("80"));
    QVERIFY(Refused().isEmpty());
    QVERIFY(m_titles.isEmpty());
    QVERIFY(!QFile::exists(File()));  // opening writes nothing
    QVERIFY(m_form->findChild<QPushButton*>(QStringLiteral("cmdSave"))->hasFocus());
}

// A row gives the file's bytes and what the controls should show for them; refused is a piece of
// the complaint line, or empty when there must be none.
void FrmControlsTest::showsWhatTheGameReads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("firstPad");
    QTest::addColumn<bool>("rumble");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("refused");
    // No value here is a default, so a setting that was not read would show up. "keypad 6" and "h"
    // are written in lower case and still expected in the table's spelling.
    QTest::newRow("every key changed")
        << QByteArray("[Keys]\r\nPlayer1Left = Keypad 4\r\nPlayer1Right = keypad 6\r\nPlayer1Up = Keypad 8\r\n"
                      "Player1Down = Keypad 5\r\nPlayer2Left = F\r\nPlayer2Right = h\r\nPlayer2Up = T\r\n"
                      "Player2Down = G\r\n[Pads]\r\nFirstPadPlays = 1\r\nRumble = 0\r\n[Display]\r\nWindowed = 1\r\n"
                      "MaxFrameRate = 144\r\n[Sound]\r\nVolume = 0\r\n")
        << QStringList{"Keypad 4", "Keypad 6", "Keypad 8", "Keypad 5", "F", "H", "T", "G"} << 0 << false << true
        << "144"
        << "0"
        << "";
    // FirstPadPlays = 3 and Volume = 101 lie out of range and fall back to 2 and 80. The section
    // line with text after its bracket does not open [Display], so Windowed = 1 below it has no
    // effect.
    QTest::newRow("unreadable values keep their defaults")
        << QByteArray("[Keys]\nPlayer1Up = Nonsense\nPlayer2Up =\n[Pads]\nFirstPadPlays = 3\nRumble = 1 ; off\n"
                      "[Display] ; window\nWindowed = 1\n[Sound]\nVolume = 101\n")
        << QStringList{"Left", "Right", "Up", "Down", "A", "D", "W", "S"} << 1 << true << false << "0"
        << "80"
        << "Игрок 1, вверх: неизвестная клавиша: Nonsense";
    QTest::newRow("an unknown key name is shown as such")
        << QByteArray("[Keys]\nPlayer2Down = foo bar\n")
        << QStringList{"Left", "Right", "Up", "Down", "A", "D", "W", "S"} << 1 << true << false << "0"
        << "80"
        << "Игрок 2, вниз: неизвестная клавиша: foo bar";
    // 20 is too low to be used and not raised to the nearest cap: the field shows the default, 0.
    QTest::newRow("a cap below 30") << QByteArray("[Display]\nMaxFrameRate = 20\n")
                                    << QStringList{"Left", "Right", "Up", "Down", "A", "D", "W", "S"} << 1 << true
                                    << false << "0"
                                    << "80"
                                    << "";
    // Unlike 20 in the row above, 35 is raised, and the field shows 40.
    QTest::newRow("a cap of 30 to 39 is the lowest cap")
        << QByteArray("[Display]\nMaxFrameRate = 35\n")
        << QStringList{"Left", "Right", "Up", "Down", "A", "D", "W", "S"} << 1 << true << false << "40"
        << "80"
        << "";
    // Escape and Return are reserved, so player 1 keeps Left and Up. Left is then taken, and
    // player 2's right stays D, while X is free and accepted. The complaint lists them in binding
    // order, not in the order of the file.
    QTest::newRow("reserved and twice bound keys")
        << QByteArray("[Keys]\nPlayer1Left = Escape\nPlayer2Right = Left\nPlayer1Up = Return\nPlayer2Down = X\n")
        << QStringList{"Left", "Right", "Up", "Down", "A", "D", "W", "X"} << 1 << true << false << "0"
        << "80"
        << "Игрок 1, влево; Игрок 1, вверх; Игрок 2, вправо";
}

void FrmControlsTest::showsWhatTheGameReads() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);
    Write(file);
    Open();
    for (std::size_t i = 0; i < BindingCount; ++i) QCOMPARE(Key(i)->text(), keys[static_cast<int>(i)]);
    QTEST(Child<QComboBox>("cmbFirstPad")->currentIndex(), "firstPad");
    QTEST(Child<QCheckBox>("chkRumble")->isChecked(), "rumble");
    QTEST(Child<QCheckBox>("chkWindowed")->isChecked(), "windowed");
    QTEST(Child<QLineEdit>("txtFrameRate")->text(), "cap");
    QTEST(Child<QLineEdit>("txtVolume")->text(), "volume");
    QFETCH(QString, refused);
    // Every string contains the empty string, so the next check alone would pass a row that
    // expects no complaint but gets one.
    QCOMPARE(Refused().isEmpty(), refused.isEmpty());
    QVERIFY2(Refused().contains(refused), qPrintable(Refused()));
    QVERIFY(m_titles.isEmpty());
}

// Where the dialog once read through a buffer of 127 characters, a long value cut short could show another
// number than the game used.
void FrmControlsTest::longValuesReadAsTheGameReadsThem() {
    // 140 zeros before 144 still make 144, but a reader that stopped early would see 0. The key
    // name of 200 letters is unknown, so the binding must stay at Up.
    Write("[Display]\nMaxFrameRate = " + QByteArray(140, '0') + "144\n[Keys]\nPlayer1Up = " + QByteArray(200, 'x') +
          "\n");
    Open();
    // The game's own reader is asked first, to show that 144 is what the game uses and not just
    // what the dialog displays.
    const ExtraSettingsLoad game = LoadExtraSettings(ToStd(File()));
    QCOMPARE(game.Settings.MaxFrameRate, 144);
    QCOMPARE(Child<QLineEdit>("txtFrameRate")->text(), QStringLiteral("144"));
    QCOMPARE(Key(2)->text(), QStringLiteral("Up"));
}

// Presses letters, a keypad key, a modifier and Space, then checks twice: the buttons must show
// the layout's names, and the file must hold the keys by scan code.
void FrmControlsTest::aPressedKeyIsBoundByItsScanCodeAndShownByItsLayoutName() {
    Open();
    Press(0, 36, Qt::Key_J, QStringLiteral("j"));  // J on a US layout
    QCOMPARE(Key(0)->text(), QStringLiteral("J"));
    Press(4, 37, 0x041B, QStringLiteral("л"));  // K where a Russian layout has Л: Qt names it by its letter
    QCOMPARE(Key(4)->text(), QStringLiteral("Л"));
    Press(2, 72, Qt::Key_8, QStringLiteral("8"), Qt::KeypadModifier);  // keypad 8 is not the main 8
    QCOMPARE(Key(2)->text(), QStringLiteral("Keypad 8"));
    Press(3, 54, Qt::Key_Shift, QString());  // which Shift it is matters
    QCOMPARE(Key(3)->text(), QStringLiteral("Right Shift"));
    Press(7, 57, Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(Key(7)->text(), QStringLiteral("Space"));
    QVERIFY(Refused().isEmpty());
    Save();
    QVERIFY(m_titles.isEmpty());
    const ExtraSettingsLoad game = LoadExtraSettings(ToStd(File()));
    // Both lists must be empty: the settings could come out right while the game still complained
    // about a line.
    QVERIFY(game.Errors.empty());
    QVERIFY(game.LogLines.empty());
    // The fifth key is K although its button shows Л: scan code 37 was bound, and the letter
    // served for display alone.
    QCOMPARE(game.Settings,
             Expected({"J", "Right", "Keypad 8", "Right Shift", "K", "D", "W", "Space"}, 2, true, false, 0));
}

// A row names the button to click, the key sent to it and a piece of the expected complaint.
void FrmControlsTest::refusesKeysTheGameWouldRefuse_data() {
    QTest::addColumn<int>("binding");
    QTest::addColumn<int>("evdev");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Escape is no failed choice: the wait ends, the old key stays and no complaint appears.
    QTest::newRow("Escape ends the wait") << 0 << 1 << int(Qt::Key_Escape) << "\x1b"
                                          << "";
    QTest::newRow("Tab") << 0 << 15 << int(Qt::Key_Tab) << "\t"
                         << "«Tab» занята самой игрой";
    QTest::newRow("F11") << 5 << 87 << int(Qt::Key_F11) << ""
                         << "«F11» занята самой игрой";
    QTest::newRow("Enter") << 7 << 28 << int(Qt::Key_Return) << "\r"
                           << "занята самой игрой";
    // With no file the defaults apply, so evdev 30, the A key, is already player 2's left.
    QTest::newRow("the other player's key") << 0 << 30 << int(Qt::Key_A) << "a"
                                            << "«A» уже у: Игрок 2, влево";
    // A clash within one player's own four keys is refused like one between players.
    QTest::newRow("another direction's key") << 4 << 32 << int(Qt::Key_D) << "d"
                                             << "«D» уже у: Игрок 2, вправо";
    // Press adds 8 to this, which gives native code 0.
    QTest::newRow("a key the game does not know") << 1 << -8 << int(Qt::Key_unknown) << ""
                                                  << "игра не знает";
}

void FrmControlsTest::refusesKeysTheGameWouldRefuse() {
    QFETCH(int, binding);
    QFETCH(int, evdev);
    QFETCH(int, qtKey);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Open();
    const auto index = static_cast<std::size_t>(binding);
    const QString before = Key(index)->text();
    Press(index, evdev, qtKey, text);
    // An empty message needs its own branch, since contains would accept any text for it.
    QVERIFY2(message.isEmpty() ? Refused().isEmpty() : Refused().contains(message), qPrintable(Refused()));
    QVERIFY(!Key(index)->Capturing());
    QCOMPARE(Key(index)->text(), before);
    QVERIFY(Key(index)->hasFocus());  // Tab did not move on
    Save();
    QVERIFY(m_titles.isEmpty());
    // The refused key must not reach the file either: what was saved reads back as the plain
    // defaults.
    QCOMPARE(LoadExtraSettings(ToStd(File())).Settings, ExtraSettings{});
    // The next accepted key clears the complaint.
    Press(index, 44, Qt::Key_Z, QStringLiteral("z"));
    // Z is bound to nobody by default, so it is accepted on whichever button the row uses.
    QVERIFY(Refused().isEmpty());
    QCOMPARE(Key(index)->text(), QStringLiteral("Z"));
}

// Evdev 96 is the keypad's Enter. The main one, 28, is refused as reserved, so the two must be
// told apart by scan code.
void FrmControlsTest::keypadEnterIsFree() {
    Open();
    Press(1, 96, Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    QVERIFY(Refused().isEmpty());
    QCOMPARE(Key(1)->text(), QStringLiteral("Keypad Enter"));
}

void FrmControlsTest::keysReadFromTheFileAreNamedByTheLayout() {
    Write("[Keys]\nPlayer1Left = Q\nPlayer1Right = Keypad 6\n");
    Open();
    QCOMPARE(Key(0)->text(), QStringLiteral("Q"));  // the offscreen platform has no layout: the table's names
    // The layout is changed with the dialog already open, so the buttons have to be named afresh
    // and not just at start-up.
    m_form->UseLayout(LayoutKeyNames::ForLayout("ru"));
    // Letters take the layout's names, so Q becomes Й. Keypad 6 and the arrows have none in the
    // layout and keep those of the table.
    const QStringList shown{"Й", "Keypad 6", "Up", "Down", "Ф", "В", "Ц", "Ы"};
    for (std::size_t i = 0; i < BindingCount; ++i) QCOMPARE(Key(i)->text(), shown[static_cast<int>(i)]);
    // The event carries no Qt key and no text, so the Ы in the complaint can come from nothing but
    // the layout.
    Press(1, 31, 0, QString());  // S, which player 2 has: named in the layout's own letter
    QVERIFY2(Refused().contains(QStringLiteral("«Ы» уже у: Игрок 2, вниз")), qPrintable(Refused()));
}

// An empty name means that the layout has no printable name for the key, which leaves the caller
// to use the table's.
void FrmControlsTest::layoutNames_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("evdev");
    QTest::addColumn<QString>("name");
    QTest::newRow("us letter") << "us" << 30 << "A";
    QTest::newRow("us punctuation") << "us" << 12 << "-";
    QTest::newRow("ru letter") << "ru" << 30 << "Ф";
    QTest::newRow("ru where us has a full stop") << "ru" << 52 << "Ю";
    QTest::newRow("de where us has Y") << "de" << 21 << "Z";
    QTest::newRow("arrow keys print nothing") << "ru" << 105 << "";
    QTest::newRow("nor does the keypad") << "us" << 72 << "";
    QTest::newRow("nor Space") << "us" << 57 << "";
    QTest::newRow("nor a modifier") << "us" << 42 << "";
    // An unknown layout must yield empty names, not a crash or another layout's letters.
    QTest::newRow("a layout that does not exist") << "no-such-layout" << 30 << "";
    QTest::newRow("a code no key has") << "us" << -8 << "";
}

void FrmControlsTest::layoutNames() {
    QFETCH(QString, layout);
    QFETCH(int, evdev);
    QTEST(LayoutKeyNames::ForLayout(layout.toStdString()).NameOf(evdev), "name");
    // A default-constructed object has no layout, so it names no key at all, whatever the row.
    QCOMPARE(LayoutKeyNames().NameOf(evdev), QString());
}

void FrmControlsTest::clickingElsewhereEndsTheWait() {
    Open();
    QTest::mouseClick(Key(0), Qt::LeftButton);
    QVERIFY(Key(0)->Capturing());
    // While it waits the button shows a prompt in place of its key, so the old name has to be put
    // back when the wait is given up.
    QCOMPARE(Key(0)->text(), QStringLiteral("Нажмите клавишу"));
    // This click does two things: it moves the focus, which ends the wait, and it unticks the box,
    // which starts out ticked.
    QTest::mouseClick(Child<QCheckBox>("chkRumble"), Qt::LeftButton);  // takes the focus
    QVERIFY(!Key(0)->hasFocus());
    QVERIFY(!Key(0)->Capturing());
    QCOMPARE(Key(0)->text(), QStringLiteral("Left"));
    QVERIFY(!Child<QCheckBox>("chkRumble")->isChecked());
}

void FrmControlsTest::savesWhatTheGameReadsBack() {
    Open();
    // The same key is tried three steps apart: refused while player 2 holds A, then accepted once
    // player 2 has moved to Q. The clash check must therefore use the dialog's present bindings,
    // not those of the file or the defaults.
    Press(0, 30, Qt::Key_A, QStringLiteral("a"));  // refused: A is player 2's
    Press(4, 16, Qt::Key_Q, QStringLiteral("q"));  // frees A
    Press(0, 30, Qt::Key_A, QStringLiteral("a"));  // now taken
    Child<QComboBox>("cmbFirstPad")->setCurrentIndex(0);
    Child<QCheckBox>("chkRumble")->setChecked(false);
    Child<QCheckBox>("chkWindowed")->setChecked(true);
    // The blanks around the number must not make it invalid; 144 is saved.
    Child<QLineEdit>("txtFrameRate")->setText(QStringLiteral(" 144 "));
    Child<QLineEdit>("txtVolume")->setText(QStringLiteral("35"));
    Save();
    QVERIFY(m_titles.isEmpty());
    const ExtraSettingsLoad game = LoadExtraSettings(ToStd(File()));
    QVERIFY(game.Errors.empty());
    QVERIFY(game.LogLines.empty());
    // Index 0 in the list is saved as FirstPadPlays = 1; every other changed control must show up
    // here as well.
    QCOMPARE(game.Settings, Expected({"A", "Right", "Up", "Down", "Q", "D", "W", "S"}, 1, false, true, 144, 35));

    // A second dialog shows what the first saved.
    m_form.reset();
    // The first dialog has been destroyed, so what this one shows can come from the file alone.
    Open();
    QCOMPARE(Key(0)->text(), QStringLiteral("A"));
    QCOMPARE(Key(4)->text(), QStringLiteral("Q"));
    QCOMPARE(Child<QComboBox>("cmbFirstPad")->currentIndex(), 0);
    QVERIFY(!Child<QCheckBox>("chkRumble")->isChecked());
    QVERIFY(Child<QCheckBox>("chkWindowed")->isChecked());
    QCOMPARE(Child<QLineEdit>("txtFrameRate")->text(), QStringLiteral("144"));
    QCOMPARE(Child<QLineEdit>("txtVolume")->text(), QStringLiteral("35"));
}

// Saves over a file that has a section the game does not know and just one of the bindings, to
// show that a save edits the file and does not rewrite it from nothing.
void FrmControlsTest::aSaveKeepsOtherLinesAndWritesNoComment() {
    Write("[Keys]\r\nPlayer1Left = Q\r\n[Extra]\r\nKept = yes\r\n");
    Open();
    Save();
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(saved.contains("[Extra]\r\nKept = yes\r\n"));
    QVERIFY(saved.contains("Player1Left = Q\r\n"));
    QVERIFY(!saved.contains(';'));
    // The existing line is replaced where it stands; a second one would leave two values for one
    // key.
    QCOMPARE(saved.count("Player1Left"), 1);
    const std::vector<std::string> errors = LoadExtraSettings(ToStd(File())).Errors;
    QCOMPARE(errors.size(), 1u);  // the game says it does not know the section, and nothing else
    QVERIFY(QByteArray::fromStdString(errors.front()).contains("unknown section \"[Extra]\""));
}

// The bytes the game and older tools have always read: table spellings, whatever case the file had.
void FrmControlsTest::aNewFileHoldsEveryKeyByItsTableName() {
    // "keypad 8" must be saved as "Keypad 8". TAB is reserved, so player 2's left falls back to A,
    // and A is what gets saved.
    Write("[Keys]\r\nPlayer1Up = keypad 8\r\nPlayer2Left = TAB\r\n");
    Open();
    Press(7, 57, Qt::Key_Space, QStringLiteral(" "));
    // Removed after the dialog has read it, so the save has no old lines to keep and must write
    // every setting from the dialog's own values.
    QVERIFY(QFile::remove(File()));
    Save();
    QVERIFY(m_titles.isEmpty());
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared, which pins the order of sections and keys and the \r\n line ends
    // along with the values.
    QCOMPARE(file.readAll(),
             QByteArray("[Keys]\r\nPlayer1Left = Left\r\nPlayer1Right = Right\r\nPlayer1Up = Keypad 8\r\n"
                        "Player1Down = Down\r\nPlayer2Left = A\r\nPlayer2Right = D\r\nPlayer2Up = W\r\n"
                        "Player2Down = Space\r\n[Pads]\r\nFirstPadPlays = 2\r\nRumble = 1\r\n"
                        "[Display]\r\nWindowed = 0\r\nMaxFrameRate = 0\r\n[Sound]\r\nVolume = 80\r\n"));
}

// A failed save names the file and why, in Russian whatever the locale; a cap the game would not take names the
// field and its range, and the rest is saved.
void FrmControlsTest::failedSavesShowTheBox_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");  // %1: the file
    QTest::newRow("no data folder") << "folder" << FailedTitle
                                    << "Не удалось сохранить %1: нет такого файла или каталога";
    QTest::newRow("read-only file") << "readonly" << FailedTitle << "Не удалось сохранить %1: нет прав доступа";
    // The text uses %2 and no %1: arg fills the lowest-numbered marker left, which here is the
    // lowest allowed cap.
    QTest::newRow("a cap the game would not take")
        << "cap" << QStringLiteral("Сохранено не всё")
        << QStringLiteral("Не сохранено: «Ограничение кадров» = «20» — можно 0 (частота экрана) или от %2 до 1000. "
                          "Остальное сохранено.");
    QTest::newRow("a volume the game would not take")
        << "volume" << QStringLiteral("Сохранено не всё")
        << QStringLiteral("Не сохранено: «Звук» = «120» — можно от 0 до 100. Остальное сохранено.");
}

void FrmControlsTest::failedSavesShowTheBox() {
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // 60 and 40 differ from the defaults 0 and 80, so the checks below can tell a kept value from
    // one that was reset.
    const QByteArray before("[Pads]\nRumble = 1\n[Display]\nMaxFrameRate = 60\n[Sound]\nVolume = 40\n");
    if (fault == "folder") {
        QVERIFY(QDir(m_folder->path() + "/kestrum").removeRecursively());
    } else {
        Write(before);
    }
    // Mode 0444 takes the write permission from the owner too. The folder stays writable, and the
    // save must still fail and leave the file as it was.
    if (fault == "readonly") QCOMPARE(::chmod(QFile::encodeName(File()).constData(), 0444), 0);
    Open();
    // A valid change made in every row: it must be saved beside a refused number, and must not be
    // when the whole save fails.
    Child<QCheckBox>("chkRumble")->setChecked(false);
    if (fault == "cap") Child<QLineEdit>("txtFrameRate")->setText(QStringLiteral("20"));
    if (fault == "volume") Child<QLineEdit>("txtVolume")->setText(QStringLiteral("120"));
    Save();
    QCOMPARE(m_titles, QStringList{title});
    // Asks the game's own rule for the lowest cap, so the expected text follows if the rule
    // changes. The search starts at 1 because 0 means no cap.
    int lowest = 1;
    while (!AllowedFrameRate(lowest)) ++lowest;
    QCOMPARE(m_texts.front(), fault == "cap" ? text.arg(lowest) : text.arg(File()));
    const ExtraSettingsLoad game = LoadExtraSettings(ToStd(File()));
    // For a refused number the save goes ahead without it: the file keeps its old 60 and 40, and
    // the rumble change goes through.
    if (fault == "cap" || fault == "volume") {
        QVERIFY(!game.Settings.Rumble);  // the rest is saved
        QCOMPARE(game.Settings.MaxFrameRate, 60);
        QCOMPARE(game.Settings.Volume, 40);
    } else if (fault == "readonly") {
        QFile file(File());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    } else {
        // The missing folder is not created in a portable copy, so no file may appear.
        QVERIFY(!QFile::exists(File()));
    }
}

void FrmControlsTest::installedCopyMakesItsSettingsFolder() {
    const QString home = m_folder->path() + "/home";
    // Just the home folder is made. The .config and zarvo folders below it are missing, so the
    // save has to create both.
    QVERIFY(QDir().mkpath(home));
    const InstallPaths paths = DecideInstallPaths({ToStd(m_folder->path() + "/usr/games"), false, std::nullopt,
                                                   std::nullopt, ToStd(home).string(), std::nullopt});
    Open(paths);
    // With a home given and no other place set, the settings belong under .config in it, not
    // beside the game.
    QCOMPARE(m_form->ControlsFile(), ToStd(home + "/.config/zarvo/zarvo.cfg"));
    Press(6, 17, Qt::Key_W, QStringLiteral("w"));  // refused: already player 2's up, nothing changes
    Child<QCheckBox>("chkWindowed")->setChecked(true);
    Save();
    QVERIFY(m_titles.isEmpty());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(home + "/.config/zarvo/zarvo.cfg").constData(), &info), 0);
    // The mask keeps the permission bits alone; 0600 means that the owner can read and write and
    // nobody else can do either.
    QCOMPARE(info.st_mode & 0777, 0600u);
    const ExtraSettingsLoad game = LoadExtraSettings(ToStd(home + "/.config/zarvo/zarvo.cfg"));
    QVERIFY(game.Settings.Windowed);
    // The second save edits the file that the first one made.
    Child<QCheckBox>("chkWindowed")->setChecked(false);
    // The file exists by now, so this save takes the path that edits a file, where the first had
    // to create it.
    Save();
    QVERIFY(m_titles.isEmpty());
    QVERIFY(!LoadExtraSettings(ToStd(home + "/.config/zarvo/zarvo.cfg")).Settings.Windowed);
    QVERIFY(!QFile::exists(home + "/.config/zarvo/config.cfg"));  // the other file is not the dialog's
}

void FrmControlsTest::withoutAHomeTheBoxNamesTheUsualPlace() {
    // The fifth value, the home folder in the test above, is absent here, so there is no place to
    // save to.
    const InstallPaths paths = DecideInstallPaths(
        {ToStd(m_folder->path() + "/usr/games"), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    Open(paths);
    Save();
    QCOMPARE(m_titles, QStringList{FailedTitle});
    // The path is shown with ~ because there is no real one to name. The reason after the colon is
    // left open.
    QVERIFY2(m_texts.front().startsWith(QStringLiteral("Не удалось сохранить ~/.config/zarvo/zarvo.cfg: ")),
             qPrintable(m_texts.front()));
}

// Escape from any control closes the dialog as the close box does: nothing is saved.
void FrmControlsTest::escapeClosesWithoutSaving() {
    const QByteArray before("[Pads]\nRumble = 1\n");
    Write(before);
    Open();
    // Leaves a change unsaved, so that a save on closing would alter the file and fail the
    // comparison at the end.
    Child<QCheckBox>("chkRumble")->setChecked(false);
    for (const char* name : {"chkRumble", "txtFrameRate", "cmbFirstPad"}) {
        Child<QWidget>(name)->setFocus();
        // Escape hid the dialog in the previous round, so it is shown again before the next
        // control gets the key.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::keyClick(Child<QWidget>(name), Qt::Key_Escape);
        QVERIFY2(!m_form->isVisible(), name);
    }
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(m_titles.isEmpty());
}

// However many bindings the file gets wrong and however long their names, the lines fit the label.
void FrmControlsTest::refusalLinesStayInTheirLabel() {
    QByteArray file("[Keys]\n");
    // All eight bindings get an unknown name over 40 characters long, which makes far more text
    // than the label can hold.
    for (const std::string_view name : BindingSettingNames) {
        file += QByteArray(name.data(), static_cast<qsizetype>(name.size())) + " = no such key " + QByteArray(40, 'x') +
                "\n";
    }
    Write(file);
    Open();
    auto* label = Child<QLabel>("lblRefused");
    // The tooltip must still name the last binding, whose line the label may have had to cut.
    QVERIFY(label->toolTip().contains(QStringLiteral("Игрок 2, вниз: неизвестная клавиша: no such key")));
    const QFontMetricsF metrics(label->font());
    // Measures the text with word wrap, as the label draws it, to find the height it really needs
    // at that width.
    const QRectF needed =
        metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
    // toAlignedRect rounds outwards, so a text that sticks out by part of a pixel fails too.
    QVERIFY2(label->contentsRect().contains(needed.toAlignedRect()), qPrintable(label->text()));
    // The ellipsis shows that the text was cut, so the fit above was not reached merely because
    // the text was short.
    QVERIFY(label->text().endsWith(QStringLiteral("…")));
    QVERIFY(label->geometry().bottom() < Child<QPushButton>("cmdSave")->geometry().top());
}

// Run at scale 2 too (config_controls_scale_test): on 800 x 600 the dialog is then 400 x 300 units of the
// screen, and it must still fit, with every control reachable.
void FrmControlsTest::fitsTheScreen() {
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves at least 8 units of the screen's width and 40 of its height free beside the dialog.
    QVERIFY2(m_form->width() + 8 <= screen.width() && m_form->height() + 40 <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(m_form->width())
                            .arg(m_form->height())
                            .arg(screen.width())
                            .arg(screen.height())));
    // The scroll area must exist exactly when 313 x 329 plus that margin does not fit. On 400 x
    // 300 the width does, 321 against 400, but the height does not, 369 against 300, so the dialog
    // scrolls.
    QCOMPARE(Child<QScrollArea>("controlsView") != nullptr, screen.width() < 313 + 8 || screen.height() < 329 + 40);
    auto* save = Child<QPushButton>("cmdSave");
    if (auto* view = Child<QScrollArea>("controlsView")) {
        // Brings the button into view; the pending events are then handled so that the scrolling
        // has taken effect before its visible region is read.
        view->ensureWidgetVisible(save);
        QCoreApplication::processEvents();
    } else {
        QCOMPARE(m_form->size(), QSize(313, 329));
    }
    // A button that is scrolled out of view or covered has an empty visible region, though
    // isVisible would still be true.
    QVERIFY(!save->visibleRegion().isEmpty());
    QTest::mouseClick(save, Qt::LeftButton);
    // No file existed before, so finding one proves that the click reached the button.
    QVERIFY(QFile::exists(File()));
}

// A face wider than Tahoma stands in for it (a portable copy without it): every caption still fits its control.
void FrmControlsTest::captionsFitWithAWiderFace() {
    Open();
    for (QWidget* widget : m_form->findChildren<QWidget*>()) {
        QFont font = widget->font();
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(font.pointSizeF() * 1.3);  // wider still, so the fitting is needed for sure
        widget->setFont(font);
    }
    // The fonts were changed after the dialog was built, so the fitting has to run again before
    // anything is measured.
    FitTexts(m_form.get());
    for (QLabel* label : m_form->findChildren<QLabel*>()) {
        // A label that wraps may use several lines, so the width of its text on one line says
        // nothing about whether it fits.
        if (label->wordWrap() || label->text().isEmpty()) continue;
        QVERIFY2(QFontMetricsF(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text()));
    }
    for (QAbstractButton* button : m_form->findChildren<QAbstractButton*>()) {
        // Buttons are measured against their full width, where labels above are held to their
        // contents rectangle.
        QVERIFY2(QFontMetricsF(button->font()).horizontalAdvance(button->text()) <= button->width(),
                 qPrintable(button->text()));
    }
}

}  // namespace zarvo::config

// Supplies main with a QApplication, which the widgets need, and runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(zarvo::config::FrmControlsTest)
#include "frm_controls_test.moc"
