// Tests of the settings dialog on the offscreen platform: loading, the warning, saving and the focus order.
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "dialog_font.h"
#include "frm_main.h"
#include "system_charset.h"

namespace zarvo::config {
namespace {

// The warnings are compared character for character with these texts, so a change to the dialog's
// wording, spelling included, has to be repeated here.
const QString WarningTitle = QStringLiteral("Не беспокойтесь!");
const QString WarningText =
    QStringLiteral("В config.cfg прописанно разрешение не предусмотренное видеокартой разработчика :)");

const QString FailedTitle = QStringLiteral("Не сохранено");

// Gives the bytes expected in the file for text typed into the dialog. It goes through the same
// kind of conversion to the system charset, so the expectation follows the locale the tests run
// in.
QByteArray System(const QString& text) { return QByteArray::fromStdString(ToSystemCharset(text.toStdString())); }

// Ink across the widest row of a glyph drawn black on white: the width of its stem in pixels.
double StemWidth(const QFont& font, QChar glyph) {
    QImage image(48, 48, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white background must be laid down before the
    // glyph is drawn and measured.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(12, 36, QString(glyph));
    // Finishes the drawing before the pixels are read back.
    painter.end();
    double widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        double ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            // White counts 0, black 1, and an antialiased edge its share: grey 127 adds (255 -
            // 127) / 255, about 0.5. The sum is thus a fractional width, which can tell two
            // weights apart even when they differ by less than a pixel.
            ink += (255 - qGray(image.pixel(x, y))) / 255.0;
        }
        widest = std::max(widest, ink);
    }
    return widest;
}

}  // namespace

// Each case puts a config.cfg in place with Store, or leaves it missing, opens a real dialog on it
// with Open, works the controls and compares the whole file through Content. Messages never reach
// the screen: the callback given to the dialog in Create collects them in m_warnings. Qt Test runs
// init and cleanup around each case and each data row, so none of them sees the folder, the form
// or the messages of another.
class FrmMainTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsDefaultsAndWarnsWithoutFile();
    void loadsOnFirstShowingOnly();
    void loadsWhenShownWithoutFocus();
    void untouchedTextsKeepTheirBytes();
    void failedSaveIsShown_data();
    void failedSaveIsShown();
    void refusedValueLeavesTheOthersSaved();
    void writeKeyStoresOneKey();
    void escapeClosesWithoutSaving();
    void labelsAreBoldAndControlsTakeTheDialogFont();
    void sliderFollowsBouncing_data();
    void sliderFollowsBouncing();
    void textBoxesShowValuesAsRead();
    void resolutionFromDispX_data();
    void resolutionFromDispX();
    void savesBouncingFromSlider_data();
    void savesBouncingFromSlider();
    void savesTextsUnchanged();
    void keepsResolutionWithoutSelectedItem();
    void savesLoadedResolutionAndItsHeight();
    void typingInComboDecidesTheSelection();
    void saveBeforeActivationKeepsTheFile();
    void focusOrderStartsAtSave();
    void keysMoveTheSlider();
    void closingEndsTheProgram();

private:
    // The place the portable layout gives the settings file below the temporary folder; Create
    // passes the dialog that same folder.
    QString FilePath() const { return m_folder->path() + QStringLiteral("/kestrum/config.cfg"); }
    void Store(const QByteArray& content) const;
    QByteArray Content() const;
    void Create();
    // Returns a bool for the caller to wrap in QVERIFY, because that macro expands to a plain
    // return and cannot stand in a function that returns a value.
    bool Open();
    // Looks a control up by object name and type, and gives null if no child matches both. The
    // object names set in the dialog are therefore part of what these tests rely on.
    template <typename T>
    T* Find(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }
    QSlider* Slider() const { return Find<QSlider>("sldBounce"); }
    QComboBox* Combo() const { return Find<QComboBox>("cmbResol"); }
    QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
    // A simulated mouse click on the shown window. The cases that save on a form not yet shown, or
    // shown without waiting for activation, call click() on the button instead.
    void Save() const { QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton); }

    // Declared before m_form, so that the form is destroyed first and the folder it works on
    // outlives it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FrmMain> m_form;
    // One "title|text" entry for each message, in the order shown. Comparing the whole list
    // therefore also proves that no further message came.
    QStringList m_warnings;
};

// Makes the kestrum folder but no config.cfg in it, so a case that does not call Store starts with
// a missing file.
void FrmMainTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("kestrum")));
    m_warnings.clear();
}

// Runs after a failed case too. The form goes before the folder, so no dialog is left pointing at
// a deleted path.
void FrmMainTest::cleanup() {
    m_form.reset();
    m_folder.reset();
}

void FrmMainTest::Store(const QByteArray& content) const {
    QFile file(FilePath());
    // WriteOnly empties an existing file, and without the Text flag the line ends reach the disk
    // exactly as given. The file is closed on leaving the function, so the bytes are there before
    // the dialog reads them.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray FrmMainTest::Content() const {
    QFile file(FilePath());
    // The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
    // array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void FrmMainTest::Create() {
    // Always the portable copy, even where a case takes its kestrum folder away: these tests never reach a home.
    const InstallPaths paths = PortablePaths(QFile::encodeName(m_folder->path()).toStdString());
    m_form = std::make_unique<FrmMain>(paths, [this](QWidget* parent, const QString& title, const QString& text) {
        // Messages must belong to the dialog. m_form is read when the message comes, so this holds
        // only for messages shown after the constructor has returned and the pointer is assigned.
        QCOMPARE(parent, m_form.get());
        m_warnings << title + QLatin1Char('|') + text;
    });
}

bool FrmMainTest::Open() {
    Create();
    m_form->show();
    // Runs the event loop until the window is active, and returns false if that does not happen in
    // time.
    return QTest::qWaitForWindowActive(m_form.get());
}

void FrmMainTest::loadsDefaultsAndWarnsWithoutFile() {
    QVERIFY(Open());
    // With no file, the fallbacks are .8 for Bouncing, shown as position 8, the text 0 for the
    // three limits, and no selected resolution.
    QCOMPARE(Slider()->value(), 8);
    QCOMPARE(Box("txtTime")->text(), QStringLiteral("0"));
    QCOMPARE(Box("txtFrags")->text(), QStringLiteral("0"));
    QCOMPARE(Box("txtSpeed")->text(), QStringLiteral("0"));
    QCOMPARE(Combo()->currentIndex(), -1);
    QCOMPARE(Combo()->currentText(), QString());
    QCOMPARE(m_warnings, QStringList{WarningTitle + QLatin1Char('|') + WarningText});

    Save();
    // A save makes the missing file with CRLF line ends and the [Game] keys in this order.
    // Bouncing is written without a leading zero. No [Screen] section appears, because no
    // resolution is selected.
    QCOMPARE(Content(), QByteArray("[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));

    // Once an item is selected, the next save adds [Screen] with both width and height and leaves
    // the lines already written alone.
    Combo()->setCurrentIndex(Combo()->findText(QStringLiteral("1024x768")));
    Save();
    QCOMPARE(Content(), QByteArray("[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"
                                   "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n"));
    QVERIFY(m_form->isVisible());
    // Still the single warning from loading; neither save repeated it.
    QCOMPARE(m_warnings.size(), 1);
}

void FrmMainTest::loadsOnFirstShowingOnly() {
    Store("[Game]\r\nBouncing = .3\r\nTimeLimit = 5\r\n[Screen]\r\ndispX = 640\r\n");
    Create();
    QCOMPARE(Box("txtTime")->text(), QString());  // nothing is read before the dialog is shown

    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(Slider()->value(), 3);
    QCOMPARE(Box("txtTime")->text(), QStringLiteral("5"));
    // The width alone picks the item: the file has no dispY here.
    QCOMPARE(Combo()->currentText(), QStringLiteral("640x480"));

    // Values that would be noticed if read again: the slider would go to 10, the time to 9, and
    // dispX = 1, which matches no item, would bring up the warning.
    Store("[Game]\r\nBouncing = 1\r\nTimeLimit = 9\r\n[Screen]\r\ndispX = 1\r\n");
    // A second window takes the activation away and gives it back, then the dialog is hidden and
    // shown. Neither a new activation nor a new showing may load again and overwrite what the user
    // has edited.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->hide();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(Slider()->value(), 3);
    QCOMPARE(Box("txtTime")->text(), QStringLiteral("5"));
    QVERIFY(m_warnings.isEmpty());
}

// Without a window manager, or with one that stops focus stealing, the dialog is shown but never active.
// The platform here activates every shown window, though only later: right after showing, the dialog is
// visible and not active, and must already show the file's values.
void FrmMainTest::loadsWhenShownWithoutFocus() {
    Create();
    // Must be set before show(), which is when the attribute is looked at.
    m_form->setAttribute(Qt::WA_ShowWithoutActivating);
    m_form->show();
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_form->isActiveWindow());
    // No events are processed between show() and these checks, so the values must be loaded by
    // show() itself and not by a later activation.
    QCOMPARE(Slider()->value(), 8);
    QCOMPARE(Box("txtTime")->text(), QStringLiteral("0"));
    QCOMPARE(Box("txtSpeed")->text(), QStringLiteral("0"));
    // The message may come later than the values, from the event loop, so this comparison is
    // retried until it holds or times out.
    QTRY_COMPARE(m_warnings, QStringList{WarningTitle + QLatin1Char('|') + WarningText});

    Box("txtTime")->setText(QStringLiteral("42"));
    Find<QPushButton>("cmdSave")->click();
    QCOMPARE(Content(), QByteArray("[Game]\r\nBouncing = .8\r\nTimeLimit = 42\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));
    // The activation that may have come meanwhile has not loaded a second time: the typed 42 stays
    // and no second warning was shown.
    QCOMPARE(Box("txtTime")->text(), QStringLiteral("42"));
    QCOMPARE(m_warnings.size(), 1);
}

// cp1251 bytes under a UTF-8 locale cannot be shown; a save that did not touch them writes them back as they were.
void FrmMainTest::untouchedTextsKeepTheirBytes() {
    // These bytes are not valid UTF-8, so converting them to text and back would not give them
    // again under such a locale.
    const QByteArray cp1251 = "\xE1\xFB\xF1\xF2\xF0\xEE";
    Store("[Game]\r\nTimeLimit = " + cp1251 + "\r\nFragLimit = " + cp1251 +
          "\r\nSpeedLimit = 3\r\n[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    // Only this box is edited. Its new text is written in the system charset, while TimeLimit,
    // with the same original bytes, must come out untouched.
    Box("txtFrags")->setText(QStringLiteral("быстро"));
    Save();
    // Existing keys are replaced where they stand. The missing Bouncing goes to the end of its
    // section and the missing dispY to the end of [Screen].
    QCOMPARE(Content(), "[Game]\r\nTimeLimit = " + cp1251 + "\r\nFragLimit = " + System(QStringLiteral("быстро")) +
                            "\r\nSpeedLimit = 3\r\nBouncing = .8\r\n[Screen]\r\ndispX = 800\r\ndispY = 600\r\n");
    QVERIFY(m_warnings.isEmpty());

    // A NUL inside a value, in an LF file: written back as read, never refused, and the file keeps its LF.
    const QByteArray withNul("[Game]\nTimeLimit = 5\0junk\nFragLimit = 1\n[Screen]\ndispX = 800\n", 61);
    // The array is built with an explicit length of 61, since a length taken from the literal
    // itself would stop at the NUL after "TimeLimit = 5".
    Store(withNul);
    // Values are loaded on the first showing only, so the new file needs a new form.
    m_form.reset();
    QVERIFY(Open());
    Box("txtFrags")->setText(QStringLiteral("2"));
    Save();
    // The added lines end in LF like the rest of the file, not in the CRLF used for a new one. The
    // length 102 is given for the same reason as above: 61 bytes plus 14 for Bouncing, 15 for
    // SpeedLimit and 12 for dispY.
    QCOMPARE(Content(), QByteArray("[Game]\nTimeLimit = 5\0junk\nFragLimit = 2\nBouncing = .8\nSpeedLimit = 0\n"
                                   "[Screen]\ndispX = 800\ndispY = 600\n",
                                   102));
    QVERIFY(m_warnings.isEmpty());
}

// A file that is there but cannot be read is said so at loading, not taken for a missing one; a failed save names
// the file and why, the common reasons in Russian whatever the locale.
void FrmMainTest::failedSaveIsShown_data() {
    // Names the state that failedSaveIsShown puts in place of the file. A name it does not test
    // for falls through to its last branch, which makes a folder, so a new row needs a branch of
    // its own.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("readReason");  // empty: no read failure shown
    QTest::addColumn<QString>("saveReason");  // empty: the save succeeds
    QTest::newRow("read-only file") << QStringLiteral("read-only") << QString() << QStringLiteral("нет прав доступа");
    // Here the file is simply missing, so loading shows the usual resolution warning rather than a
    // read failure; only the save has a reason to report.
    QTest::newRow("no data folder") << QStringLiteral("no folder") << QString()
                                    << QStringLiteral("нет такого файла или каталога");
    QTest::newRow("folder in the file's place")
        << QStringLiteral("folder") << QStringLiteral("это каталог") << QStringLiteral("это каталог");
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
    // none does.
    QTest::newRow("FIFO in the file's place, which must not freeze loading")
        << QStringLiteral("fifo") << QStringLiteral("операция не поддерживается")
        << QStringLiteral("операция не поддерживается");
    // The link itself exists, so loading reports a read failure although its target is missing.
    // The save then succeeds, because the target's folder is there.
    QTest::newRow("dangling link, whose target a save makes")
        << QStringLiteral("dangling") << QStringLiteral("нет такого файла или каталога") << QString();
}

void FrmMainTest::failedSaveIsShown() {
    QFETCH(QString, setup);
    QFETCH(QString, readReason);
    QFETCH(QString, saveReason);
    const QByteArray shipped = "[Game]\r\nTimeLimit = 3\r\n[Screen]\r\ndispX = 800\r\n";
    if (setup == QStringLiteral("read-only")) {
        Store(shipped);
        QVERIFY(QFile::setPermissions(FilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (setup == QStringLiteral("no folder")) {
        // rmdir removes only an empty folder, which this one still is because nothing has been
        // stored.
        QVERIFY(QDir(m_folder->path()).rmdir(QStringLiteral("kestrum")));
    } else if (setup == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(FilePath()).constData(), 0644), 0);
    } else if (setup == QStringLiteral("dangling")) {
        // The relative target is resolved from the link's own folder, so it means
        // kestrum/gone.cfg.
        QVERIFY(QFile::link(QStringLiteral("gone.cfg"), FilePath()));
    } else {
        // Makes config.cfg itself a folder.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("kestrum/config.cfg")));
    }
    QVERIFY(Open());
    if (setup == QStringLiteral("read-only")) {
        // An empty list would satisfy a retried comparison at once, so the test first gives a late
        // message time to arrive and only then checks that there is none.
        QTest::qWait(20);
        QVERIFY(m_warnings.isEmpty());
    } else if (readReason.isEmpty()) {
        QTRY_COMPARE(m_warnings, QStringList{WarningTitle + QLatin1Char('|') + WarningText});
    } else {
        QTRY_COMPARE(m_warnings, QStringList{QStringLiteral("Не прочитано|Не удалось прочитать ") + FilePath() +
                                             QStringLiteral(": ") + readReason});
    }
    // Drops the message from loading, so that the one from the save is compared alone.
    m_warnings.clear();
    Box("txtTime")->setText(QStringLiteral("9"));
    Save();
    if (saveReason.isEmpty()) {
        QVERIFY(m_warnings.isEmpty());
    } else {
        QCOMPARE(m_warnings, QStringList{FailedTitle + QLatin1Char('|') + QStringLiteral("Не удалось сохранить ") +
                                         FilePath() + QStringLiteral(": ") + saveReason});
    }
    if (setup == QStringLiteral("read-only")) {
        // The refused save must leave the old bytes in place, neither emptied nor half written.
        QCOMPARE(Content(), shipped);
    }
    QVERIFY(m_form->isVisible());
}

// A pasted line break would inject lines: that value is refused, the others are saved, and the user is told
// which field it was.
void FrmMainTest::refusedValueLeavesTheOthersSaved() {
    Store("[Game]\r\nTimeLimit = 3\r\nFragLimit = 4\r\n[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    Box("txtTime")->setText(QStringLiteral("5\n[Main]"));
    // Checks the premise of the case: the line edit keeps a line break set this way, so it really
    // reaches the save.
    QVERIFY(Box("txtTime")->text().contains(QLatin1Char('\n')));
    Box("txtFrags")->setText(QStringLiteral("6"));
    Save();
    // TimeLimit keeps its old 3, while the edited FragLimit and the keys the file lacked are
    // written as in any save.
    QCOMPARE(Content(), QByteArray("[Game]\r\nTimeLimit = 3\r\nFragLimit = 6\r\nBouncing = .8\r\nSpeedLimit = 0\r\n"
                                   "[Screen]\r\ndispX = 800\r\ndispY = 600\r\n"));
    QCOMPARE(m_warnings,
             QStringList{QStringLiteral("Сохранено не всё|Не сохранено: «Ограничение по времени» — значение "
                                        "не может содержать перевод строки. Остальное сохранено.")});
}

// Escape from any control closes the dialog as the close box does: nothing is saved.
void FrmMainTest::escapeClosesWithoutSaving() {
    const QByteArray shipped = "[Game]\r\nTimeLimit = 3\r\n[Screen]\r\ndispX = 800\r\n";
    Store(shipped);
    QVERIFY(Open());
    Box("txtTime")->setText(QStringLiteral("9"));
    // The button, the slider, the combo box and the text box handle keys differently, and each
    // must let Escape through to the dialog.
    for (QWidget* control : {static_cast<QWidget*>(Box("txtTime")), static_cast<QWidget*>(Combo()),
                             static_cast<QWidget*>(Slider()), static_cast<QWidget*>(Find<QPushButton>("cmdSave"))}) {
        // The Escape of the previous round closed the dialog. Showing it again does not load
        // again, so the edited 9 is still unsaved in each round.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        // Names the class of the control that held the key back, since the loop would otherwise
        // not tell.
        QVERIFY2(!m_form->isVisible(), control->metaObject()->className());
    }
    QCOMPARE(Content(), shipped);
    QVERIFY(m_warnings.isEmpty());
}

// WriteKey returns nonzero when the value was stored and 0 when it was refused or could not be
// written. The form is never shown here, so the calls depend on their arguments and not on loaded
// values.
void FrmMainTest::writeKeyStoresOneKey() {
    Store("[Game]\r\nTimeLimit = 3\r\n");
    Create();
    QVERIFY(m_form->WriteKey(QStringLiteral("Game"), QStringLiteral("TimeLimit"), QString(), FilePath()) != 0);
    QVERIFY(m_form->WriteKey(QStringLiteral("Game"), QStringLiteral("FragLimit"), QStringLiteral("много"),
                             FilePath()) != 0);
    QCOMPARE(m_form->WriteKey(QStringLiteral("Game"), QStringLiteral("SpeedLimit"), QStringLiteral("1\r\n[Main]"),
                              FilePath()),
             0);
    // The empty value is stored as a single blank, which gives two blanks after the equals sign.
    // The value with a line break has left no trace, not even its key.
    QCOMPARE(Content(), "[Game]\r\nTimeLimit =  \r\nFragLimit = " + System(QStringLiteral("много")) + "\r\n");
    // A missing folder is a failure; it is not created.
    QCOMPARE(m_form->WriteKey(QStringLiteral("Game"), QStringLiteral("TimeLimit"), QStringLiteral("1"),
                              m_folder->path() + QStringLiteral("/missing/config.cfg")),
             0);
}

// Bold labels are emboldened regular Tahoma outlines (Wine's bold face has regular ones), visibly bolder;
// every control without its own font takes the dialog's Tahoma 8.25 pt regular.
void FrmMainTest::labelsAreBoldAndControlsTakeTheDialogFont() {
    Store("[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    // The expected family depends on whether Wine's Tahoma is installed on the machine running the
    // tests; without it the dialog is expected to use DejaVu Sans.
    const QString family = QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))
                               ? QStringLiteral("Tahoma")
                               : QStringLiteral("DejaVu Sans");
    // QFontInfo tells the font really used, whereas QFont would only repeat the requested name
    // even if another was substituted.
    QCOMPARE(QFontInfo(m_form->font()).family(), family);
    QCOMPARE(m_form->font().pointSizeF(), 8.25);
    QVERIFY(!m_form->font().bold());
    for (QWidget* control : {static_cast<QWidget*>(Combo()), static_cast<QWidget*>(Box("txtTime")),
                             static_cast<QWidget*>(Find<QPushButton>("cmdSave"))}) {
        QCOMPARE(control->font(), m_form->font());
    }
    // The letter l is a single stem, so its widest row is close to the stem's own width.
    const double regular = StemWidth(m_form->font(), QLatin1Char('l'));
    for (int i = 0; i < 6; ++i) {
        QLabel* label = Find<QLabel>(qPrintable(QStringLiteral("lbls%1").arg(i)));
        QVERIFY(label);
        QCOMPARE(QFontInfo(label->font()).family(), family);
        QCOMPARE(label->font().pointSizeF(), 8.25);
        const double bold = StemWidth(label->font(), QLatin1Char('l'));
        // The bold stem must be at least a quarter wider: against a regular one of 1.2 pixels it
        // needs 1.5. This catches a font that is called bold but drawn like the regular one.
        QVERIFY2(bold >= 1.25 * regular, qPrintable(QStringLiteral("stem %1 against %2").arg(bold).arg(regular)));
    }
}

// The position is ten times the value, with halves going to the even number: .85 gives 8.5 and so
// 8, 0.75 gives 7.5 and also 8. Cutting off would give 7 for the second, rounding halves up 9 for
// the first. The result is kept within 0 to 10, and text that is no number gives 0.
void FrmMainTest::sliderFollowsBouncing_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    QTest::newRow("0.8") << QByteArray("0.8") << 8;
    QTest::newRow(".85") << QByteArray(".85") << 8;
    QTest::newRow("0.75") << QByteArray("0.75") << 8;
    QTest::newRow("1") << QByteArray("1") << 10;
    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("not a number") << QByteArray("fast") << 0;
    QTest::newRow("above 1 stops at the end") << QByteArray("3") << 10;
    QTest::newRow("negative stops at the start") << QByteArray("-2") << 0;
    // Ten times this is 1e13, far above the 2147483647 a 32-bit int can hold, so the limit must be
    // applied before converting to int.
    QTest::newRow("tenfold beyond 32 bits") << QByteArray("1e12") << 10;
}

void FrmMainTest::sliderFollowsBouncing() {
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    Store("[Game]\r\nBouncing = " + text + "\r\n[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    QCOMPARE(Slider()->value(), position);
}

void FrmMainTest::textBoxesShowValuesAsRead() {
    // A key that is present but empty shows an empty box, not the 0 used for a missing key, and
    // text that is no number is shown as it stands.
    Store("[Game]\r\nTimeLimit = \r\nFragLimit = 7\r\nSpeedLimit = " + System(QStringLiteral("быстро")) +
          "\r\n[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    QCOMPARE(Box("txtTime")->text(), QString());
    QCOMPARE(Box("txtFrags")->text(), QStringLiteral("7"));
    QCOMPARE(Box("txtSpeed")->text(), QStringLiteral("быстро"));
}

// Blanks around the width are ignored. A width without an item, or an empty one, selects nothing
// and brings up the warning.
void FrmMainTest::resolutionFromDispX_data() {
    QTest::addColumn<QByteArray>("dispX");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warned");
    QTest::newRow("1024") << QByteArray("1024") << QStringLiteral("1024x768") << false;
    QTest::newRow("blanks around 800") << QByteArray("  800   ") << QStringLiteral("800x600") << false;
    QTest::newRow("640") << QByteArray("640") << QStringLiteral("640x480") << false;
    QTest::newRow("1280") << QByteArray("1280") << QString() << true;
    QTest::newRow("empty") << QByteArray("") << QString() << true;
}

void FrmMainTest::resolutionFromDispX() {
    QFETCH(QByteArray, dispX);
    QFETCH(QString, shown);
    QFETCH(bool, warned);
    Store("[Screen]\r\ndispX = " + dispX + "\r\n");
    QVERIFY(Open());
    QCOMPARE(Combo()->currentText(), shown);
    // For the rows with no selection findText finds no empty item and gives -1, so the index must
    // be -1 as well. Comparing the text alone would not show that an item is truly selected.
    QCOMPARE(Combo()->currentIndex(), Combo()->findText(shown));
    QCOMPARE(m_warnings.size(), warned ? 1 : 0);
}

// Tenths are written without a leading zero, and the two ends as plain 1 and 0.
void FrmMainTest::savesBouncingFromSlider_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("3") << 3 << QByteArray(".3");
    QTest::newRow("10") << 10 << QByteArray("1");
    QTest::newRow("0") << 0 << QByteArray("0");
}

void FrmMainTest::savesBouncingFromSlider() {
    QFETCH(int, position);
    QFETCH(QByteArray, written);
    // Already complete and in the form a save writes, so the Bouncing line is the only one that
    // may differ afterwards.
    const QByteArray rest =
        "TimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n[Screen]\r\ndispX = 800\r\ndispY = 600\r\n";
    Store("[Game]\r\nBouncing = 0.8\r\n" + rest);
    QVERIFY(Open());
    Slider()->setValue(position);
    Save();
    QCOMPARE(Content(), "[Game]\r\nBouncing = " + written + "\r\n" + rest);
}

void FrmMainTest::savesTextsUnchanged() {
    Store("[Game]\r\nTimeLimit = 3\r\nFragLimit = 4\r\nSpeedLimit = 5\r\n");
    QVERIFY(Open());
    QLineEdit* time = Box("txtTime");
    time->setFocus();
    // Empties the box by keyboard, as a user would.
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(time, Qt::Key_Delete);
    QCOMPARE(time->text(), QString());
    Box("txtFrags")->setText(QStringLiteral("много"));
    Box("txtSpeed")->setText(QStringLiteral("  12.5e3 x "));
    Save();
    // The emptied box is stored as one blank, and the blanks around the last text are kept. With
    // no resolution selected, no [Screen] section is added.
    QCOMPARE(Content(), "[Game]\r\nTimeLimit =  \r\nFragLimit = " + System(QStringLiteral("много")) +
                            "\r\nSpeedLimit =   12.5e3 x \r\nBouncing = .8\r\n");
}

void FrmMainTest::keepsResolutionWithoutSelectedItem() {
    // 1280 has no item, so nothing is selected. A save must then leave the whole section alone,
    // along with the comment line and the key the dialog does not know.
    const QByteArray screen = "; hand-edited\r\n[Screen]\r\ndispX = 1280\r\ndispY = 1024\r\ndispCols = 32\r\n";
    Store(screen + "[Game]\r\nBouncing = .5\r\n");
    QVERIFY(Open());
    QCOMPARE(m_warnings.size(), 1);
    Save();
    QCOMPARE(Content(), screen + "[Game]\r\nBouncing = .5\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n");
}

void FrmMainTest::savesLoadedResolutionAndItsHeight() {
    Store("[Screen]\r\ndispX =  800 \r\ndispY = 123\r\ndispCols = 16\r\n[Game]\r\n");
    QVERIFY(Open());
    Save();
    // The height comes from the selected item, so 123 becomes 600. The width is rewritten without
    // its extra blanks, and dispCols keeps its place.
    QCOMPARE(Content(),
             QByteArray("[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 16\r\n[Game]\r\nBouncing = .8\r\n"
                        "TimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));
}

void FrmMainTest::typingInComboDecidesTheSelection() {
    Store("[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n");
    QVERIFY(Open());
    QLineEdit* edit = Combo()->lineEdit();
    // Selects all the text first, so that the typed characters replace the old resolution instead
    // of being added to it.
    const auto retype = [&](const QString& text) {
        Combo()->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    };

    retype(QStringLiteral("800x600"));
    // Typing the full text of an item selects it, just as picking it from the list would.
    QCOMPARE(Combo()->currentIndex(), 1);
    Save();
    QVERIFY(Content().startsWith("[Screen]\r\ndispX = 800\r\ndispY = 600\r\n"));

    retype(QStringLiteral("1280x1024"));
    QCOMPARE(Combo()->currentIndex(), -1);
    QCOMPARE(Combo()->currentText(), QStringLiteral("1280x1024"));
    // The unknown text stays in the box but is not added to the list.
    QCOMPARE(Combo()->count(), 3);
    Save();
    // With no selected item the save leaves the section alone, so the 800x600 of the previous save
    // stays.
    QVERIFY(Content().startsWith("[Screen]\r\ndispX = 800\r\ndispY = 600\r\n"));
}

// Before the first showing the boxes are still empty, and saving them as they are would wipe the
// limits. The stored values already have the form a save writes, such as .2 and 640 with 480, so
// loading first and then saving passes as well as writing nothing.
void FrmMainTest::saveBeforeActivationKeepsTheFile() {
    const QByteArray shipped =
        "[Screen]\r\ndispX = 640\r\ndispY = 480\r\n[Game]\r\nBouncing = .2\r\nTimeLimit = 5\r\nFragLimit = 10\r\n"
        "SpeedLimit = 30\r\n";
    Store(shipped);
    Create();
    Find<QPushButton>("cmdSave")->click();
    QCOMPARE(Content(), shipped);
}

void FrmMainTest::focusOrderStartsAtSave() {
    Store("[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    // Listed in the order Tab visits them. The button comes last because it has the focus at the
    // start, so the first Tab wraps round to the slider.
    const QList<QWidget*> order{Find<QWidget>("sldBounce"),
                                Find<QWidget>("txtTime"),
                                Find<QWidget>("txtFrags"),
                                Find<QWidget>("txtSpeed"),
                                Combo(),
                                Find<QWidget>("cmdSave")};
    QCOMPARE(QApplication::focusWidget(), order.back());
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The focus may sit in a part of a control, such as the line edit inside the combo box, so
        // a descendant counts too.
        QVERIFY2(focused == expected || expected->isAncestorOf(focused),
                 qPrintable(focused->objectName() + QStringLiteral(" instead of ") + expected->objectName()));
    }
}

void FrmMainTest::keysMoveTheSlider() {
    Store("[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    QSlider* slider = Slider();
    slider->setFocus();
    // The steps build on each other, starting from 8, the position for a file without Bouncing.
    // Arrow keys move by 1, page keys by 5, with Page Down lowering the value: 8, 7, 8, 3, 8, 0,
    // 10.
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Left, 7},   {Qt::Key_Right, 8}, {Qt::Key_PageDown, 3},
                 {Qt::Key_PageUp, 8}, {Qt::Key_Home, 0},  {Qt::Key_End, 10}};
    for (const auto& step : steps) {
        QTest::keyClick(slider, step.key);
        QCOMPARE(slider->value(), step.position);
    }
}

// The dialog is a tool window, which Qt leaves out of quitting unless told; closing it must end the program.
void FrmMainTest::closingEndsTheProgram() {
    Store("[Screen]\r\ndispX = 800\r\n");
    QVERIFY(Open());
    const QByteArray before = Content();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // If closing does not end the event loop, this ends it after five seconds with code 1, so the
    // comparison below fails instead of the test hanging.
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    // Queued rather than called directly, so that the window closes once exec() is running and
    // there is a loop to end.
    QTimer::singleShot(0, m_form.get(), &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(Content(), before);  // nothing is saved on closing
}

}  // namespace zarvo::config

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below it.
QTEST_MAIN(zarvo::config::FrmMainTest)
#include "frm_main_test.moc"
