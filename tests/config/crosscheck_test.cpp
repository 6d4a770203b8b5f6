// The tool against the game: what the dialog saves, the game's own reader reads back as the dialog showed it.
#include <array>
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "core/errors.h"
#include "core/settings.h"
#include "frm_main.h"
#include "profile_file.h"

namespace zarvo::config {
namespace {

// Holds the settings dialog and the game's reader to one reading of the same config file. One test
// sets the dialog's widgets, saves with a click and reads the result through ReadSetting, then
// opens the dialog again. The other two work on awkward texts: one compares what ReadProfileString
// and ReadSetting return, the other writes with WriteProfileString and reads back as the game
// does. GameValue and ToolValue bring both readers' answers to the same form. A test run has its
// own temporary folder, and the form is dropped before that folder is.
const QByteArray ShippedText =
    "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\ndispCols = 32\r\n\r\n[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\n"
    "FragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n";

struct Key {
    const char* section;
    const char* key;
};

// The last entry occurs in none of the awkward files, so it covers the default on reading and a
// new key on writing. The size must match the number of entries, because places left over would
// hold null pointers.
constexpr std::array<Key, 9> Keys{{{"Screen", "dispX"},
                                   {"Screen", "dispY"},
                                   {"Screen", "dispCols"},
                                   {"Game", "Bouncing"},
                                   {"Game", "TimeLimit"},
                                   {"Game", "FragLimit"},
                                   {"Game", "SpeedLimit"},
                                   {"Main", "cursor"},
                                   {"Game", "Missing"}}};

// Files whose lines the two programs could read differently if their rules drifted apart.
const char* const AwkwardFiles[] = {
    "[Screen]\r\ndispX = 800\r\n[Game]\r\nTimeLimit = 3\r\n",
    "[Screen]\ndispX = 800\ndispY=600\n[Game]\nBouncing =.5\n",
    "[Screen]\rdispX = 640\r[Main]\rcursor = false",
    "dispX = 1\r\n[screen]\r\ndispX = 2\r\n[ Screen ]\r\ndispX = 3\r\n[Screen] ;x\r\ndispX = 4\r\n",
    "[Screen]\r\ndispXY = 5\r\ndispX = 800\r\n DispY = 1\r\ndispY\r\ndispY = 9\r\n",
    "[Game]\r\nTimeLimit = 1\r\n[Screen]\r\ndispX = 800\r\n[Game]\r\nTimeLimit = 2\r\nFragLimit =  \t7  \r\n",
    "[Game]\r\nSpeedLimit = \xD0\xB1\xFF  \r\nTimeLimit = \r\nFragLimit =\r\n\r\n\n\r\r\n[Main]\r\n",
    "; only a comment\r\n",
};

// Trims and cuts the game's value so that it can be compared with the tool's. 126 is one less than
// the 127 places that ToolValue offers.
std::optional<std::string> GameValue(const std::filesystem::path& folder, const Key& key) {
    try {
        const SettingValue value = ReadSetting(folder, ConfigFile, key.section, key.key);
        return value ? std::optional<std::string>(TrimBlanks(*value).substr(0, 126)) : std::nullopt;
    } catch (const GameError&) {
        return std::nullopt;  // the game stops here; the tool shows its default
    }
}

// Gives "<default>" when the key is not found, a text that none of the awkward files contains. The
// returned count sets the length of the result, not a search for a NUL.
std::string ToolValue(const std::filesystem::path& file, const Key& key) {
    std::array<char, 128> buffer{};
    const std::size_t count = ReadProfileString(key.section, key.key, "<default>", std::span(buffer.data(), 127), file);
    return std::string(buffer.data(), count);
}

}  // namespace

// Qt runs the private slots as tests, with init and cleanup around each data row and the _data
// slot supplying the rows.
class CrossCheckTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savedValuesReachTheGame_data();
    void savedValuesReachTheGame();
    void toolReadsWhatTheGameReads();
    void gameReadsWhatTheToolWrote();

private:
    std::filesystem::path Folder() const { return std::filesystem::path(m_folder->path().toStdString()); }
    std::filesystem::path File() const { return Folder() / "kestrum" / "config.cfg"; }
    void Store(const QByteArray& content) const;
    bool Open();
    template <typename T>
    T* Find(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }

    // Declared before m_form, so that on destruction the form goes first and its folder after it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FrmMain> m_form;
};

void CrossCheckTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("kestrum")));
}

void CrossCheckTest::cleanup() {
    // The form was opened on this folder, so it goes before the folder is deleted.
    m_form.reset();
    m_folder.reset();
}

void CrossCheckTest::Store(const QByteArray& content) const {
    QFile file(QString::fromStdString(File().string()));
    // Opening for writing alone empties the file, so one content fully replaces the last. Text
    // mode is not asked for, which leaves CR and LF as given. The file is closed when the function
    // returns, before a reader opens it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bool CrossCheckTest::Open() {
    // The callback takes a widget and two texts and does nothing, so the test does not wait for an
    // answer to them.
    m_form = std::make_unique<FrmMain>(PortablePaths(QFile::encodeName(m_folder->path()).toStdString()),
                                       [](QWidget*, const QString&, const QString&) {});
    m_form->show();
    // Returns false if the window does not become active in time, which is why callers wrap Open
    // in QVERIFY.
    return QTest::qWaitForWindowActive(m_form.get());
}

void CrossCheckTest::savedValuesReachTheGame_data() {
    // The first five columns go into the dialog and the rest are what the game must read. The
    // values in a row follow this order.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("frags");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("bouncing");
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<int>("fragLimit");
    QTest::addColumn<int>("speedLimit");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (int position = 0; position <= 10; ++position) {
        // The game reads the slider as a switch: positions 0 to 5 give 0, and 6 to 10 give 1.
        QTest::addRow("slider %d", position)
            << position << QStringLiteral("3") << QStringLiteral("7") << QStringLiteral("25")
            << QStringLiteral("800x600") << (position >= 6 ? 1 : 0) << 3 << 7 << 25 << 800 << 600;
    }
    // What the game puts in place of such values: an empty time is 0, frags of 0 become -1, and an
    // empty speed becomes 100.
    QTest::newRow("empty and zero boxes") << 8 << QString() << QStringLiteral("0") << QString()
                                          << QStringLiteral("640x480") << 1 << 0 << -1 << 100 << 640 << 480;
    // A number is read from the beginning of the text, so "2.5" is a time of 2. "abc" counts as 0
    // and becomes -1 for frags, and a speed of -4 becomes 100.
    QTest::newRow("texts that are not plain numbers")
        << 2 << QStringLiteral("2.5") << QStringLiteral("abc") << QStringLiteral("  -4") << QStringLiteral("1024x768")
        << 0 << 2 << -1 << 100 << 1024 << 768;
}

void CrossCheckTest::savedValuesReachTheGame() {
    QFETCH(int, position);
    QFETCH(QString, time);
    QFETCH(QString, frags);
    QFETCH(QString, speed);
    QFETCH(QString, item);
    // Written before the form opens. Its limits of 5, 10 and 20 differ from those in the rows, so
    // a save that did nothing would be seen.
    Store(ShippedText);
    QVERIFY(Open());
    Find<QSlider>("sldBounce")->setValue(position);
    Find<QLineEdit>("txtTime")->setText(time);
    Find<QLineEdit>("txtFrags")->setText(frags);
    Find<QLineEdit>("txtSpeed")->setText(speed);
    auto* combo = Find<QComboBox>("cmbResol");
    // findText gives -1 for an unknown text, which would clear the choice, so the row's text must
    // match an item exactly.
    combo->setCurrentIndex(combo->findText(item));
    QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton);

    const auto number = [&](const char* section, const char* key) {
        return StartupNumber(ReadSetting(Folder(), ConfigFile, section, key));
    };
    MatchSettings raw;
    raw.Bouncing = number("Game", "Bouncing");
    raw.TimeLimit = number("Game", "TimeLimit");
    raw.FragLimit = number("Game", "FragLimit");
    raw.SpeedLimit = number("Game", "SpeedLimit");
    // The replacements are applied after reading, so the file may hold 0 for frags while the match
    // runs with -1.
    const MatchSettings game = ApplyReplacements(raw);
    // QTEST compares with the column of that name in the current row.
    QTEST(game.Bouncing, "bouncing");
    QTEST(game.TimeLimit, "timeLimit");
    QTEST(game.FragLimit, "fragLimit");
    QTEST(game.SpeedLimit, "speedLimit");
    QTEST(DisplayInteger(ReadSetting(Folder(), ConfigFile, "Screen", "dispX")), "width");
    QTEST(DisplayInteger(ReadSetting(Folder(), ConfigFile, "Screen", "dispY")), "height");
    // The test changes neither the columns nor the cursor setting, so both must come through the
    // save as they were in the shipped text.
    QCOMPARE(DisplayInteger(ReadSetting(Folder(), ConfigFile, "Screen", "dispCols")), 32);
    QVERIFY(PointerTest(ReadSetting(Folder(), ConfigFile, "Main", "cursor")));

    // Opened again, the dialog shows what the game reads.
    m_form.reset();
    // The earlier form is already gone, so what is shown now comes from the file and not from
    // widgets still alive.
    QVERIFY(Open());
    // The exact position comes back, for example 7 and not merely "on", though the game sees only
    // 0 or 1.
    QCOMPARE(Find<QSlider>("sldBounce")->value(), position);
    for (const auto& [box, key] :
         {std::pair{"txtTime", "TimeLimit"}, {"txtFrags", "FragLimit"}, {"txtSpeed", "SpeedLimit"}}) {
        const SettingValue value = ReadSetting(Folder(), ConfigFile, "Game", key);
        // An empty box must still leave its key in the file with an empty value; a missing key
        // would fail here.
        QVERIFY(value);
        // The texts are compared and not the numbers: "abc" stays "abc" in the box although the
        // game makes -1 of it.
        QCOMPARE(Find<QLineEdit>(box)->text(), QString::fromStdString(TrimBlanks(*value)));
    }
    QCOMPARE(Find<QComboBox>("cmbResol")->currentText(), item);
}

void CrossCheckTest::toolReadsWhatTheGameReads() {
    for (const char* content : AwkwardFiles) {
        Store(content);
        for (const Key& key : Keys) {
            const std::optional<std::string> game = GameValue(Folder(), key);
            // A key the game does not find, or stops at, must give the tool's default, so an
            // absent value is compared as that text.
            QCOMPARE(ToolValue(File(), key), game.value_or("<default>"));
        }
    }
}

void CrossCheckTest::gameReadsWhatTheToolWrote() {
    for (const char* content : AwkwardFiles) {
        for (const Key& written : Keys) {
            // The file is restored for every key written, so a change cannot carry over into the
            // next round.
            Store(content);
            std::array<std::optional<std::string>, Keys.size()> before;
            for (std::size_t i = 0; i < Keys.size(); ++i) {
                // Taken through the game's reader before the write, as the measure for the keys
                // that must not change.
                before[i] = GameValue(Folder(), Keys[i]);
            }
            // A result other than 0 means that the write succeeded.
            QVERIFY(WriteProfileString(written.section, written.key, "42", File()) != 0);
            for (std::size_t i = 0; i < Keys.size(); ++i) {
                // Compared through string views, since comparing the two pointers would test
                // addresses and not text.
                const bool same = std::string_view(Keys[i].key) == written.key &&
                                  std::string_view(Keys[i].section) == written.section;
                // The written key must read 42, and the other eight must read as before, including
                // those that were absent.
                QCOMPARE(GameValue(Folder(), Keys[i]), same ? std::optional<std::string>("42") : before[i]);
            }
        }
    }
}

}  // namespace zarvo::config

// Stands outside the namespace because it defines the program's main function.
QTEST_MAIN(zarvo::config::CrossCheckTest)
#include "crosscheck_test.moc"
