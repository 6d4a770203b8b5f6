// The dialog of an installed copy: the shipped default is shown until the user has a file; the first save
// makes that file from the default with the edited keys, later saves edit it; the data folder stays as it is.
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "first_save.h"
#include "frm_main.h"

namespace zarvo::config {
namespace {

// Holds a comment, dispCols and a [Main] section that the dialog does not edit, to show that they
// are carried over. Its values differ from the dialog's own fallbacks (.8 and 0), so seeing them
// proves that this file was read.
const QByteArray ShippedText =
    "; delivered with the game\r\n[Screen]\r\ndispX = 1024\r\ndispY = 768\r\ndispCols = 32\r\n\r\n"
    "[Game]\r\nBouncing = 1\r\nTimeLimit = 5\r\nFragLimit = 10\r\nSpeedLimit = 20\r\n\r\n[Main]\r\ncursor = FALSE\r\n";

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Keeps just the permission bits. A path that cannot be examined gives 0, which matches none of
// the expected modes.
unsigned Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

// Builds a small installed tree in a temporary folder: a program folder, the shipped default and
// an empty home. Paths turns it into the dialog's paths, Open shows the dialog on them, and the
// cases compare the user's file and the shipped one afterwards. The shipped file must come out
// unchanged wherever it is checked.
class InstalledDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void showsTheShippedDefaultWithoutWarning();
    void firstSaveCarriesTheWholeDefaultOverPrivately();
    void laterSavesEditTheUsersFile();
    void withoutAHomeNothingIsWrittenAnywhere();
    void firstSaveNeverOverwritesAFileThatAppeared();
    void aFailedFirstSaveIsToldWithTheUsersFile();

private:
    // With withHome false the home is passed as unset, which leaves the dialog no place for a
    // user's file.
    InstallPaths Paths(bool withHome) const {
        return DecideInstallPaths(
            {ToStd(m_root->path() + "/usr/games"), false, std::nullopt, std::nullopt,
             withHome ? std::optional<std::string>(ToStd(m_root->path() + "/home")) : std::nullopt, std::nullopt});
    }
    static std::string ToStd(const QString& s) { return QFile::encodeName(s).toStdString(); }
    bool Open(bool withHome = true);
    void Save() { QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton); }
    // Spelled out here and not taken from the result of DecideInstallPaths, so that the tests also
    // check where it places the files.
    QString Shipped() const { return m_root->path() + "/usr/share/games/zarvo/kestrum/config.cfg"; }
    QString UserFile() const { return m_root->path() + "/home/.config/zarvo/config.cfg"; }

    // Declared before m_form, so the form is destroyed before the folder is deleted.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FrmMain> m_form;
    // Titles and texts are kept side by side: entry n of m_texts belongs to entry n of m_warnings.
    QStringList m_warnings;
    QStringList m_texts;
};

void InstalledDialogTest::init() {
    // There is no cleanup function, so the previous case's form is dropped here, before its folder
    // is replaced.
    m_form.reset();
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("usr/games")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("usr/share/games/zarvo/kestrum")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home")));
    QFile file(Shipped());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ShippedText);
    m_warnings.clear();
    m_texts.clear();
}

bool InstalledDialogTest::Open(bool withHome) {
    m_form = std::make_unique<FrmMain>(Paths(withHome), [this](QWidget*, const QString& title, const QString& text) {
        m_warnings << title;
        m_texts << text;
    });
    m_form->show();
    return QTest::qWaitForWindowActive(m_form.get());
}

void InstalledDialogTest::showsTheShippedDefaultWithoutWarning() {
    QVERIFY(Open());
    QCOMPARE(m_form->findChild<QComboBox*>(QStringLiteral("cmbResol"))->currentText(), QStringLiteral("1024x768"));
    QCOMPARE(m_form->findChild<QLineEdit*>(QStringLiteral("txtTime"))->text(), QStringLiteral("5"));
    QVERIFY(m_warnings.isEmpty());
    // Looking at the settings must not create the user's folder; that is left to the first save.
    QVERIFY(!QFile::exists(m_root->path() + "/home/.config/zarvo"));
}

void InstalledDialogTest::firstSaveCarriesTheWholeDefaultOverPrivately() {
    QVERIFY(Open());
    m_form->findChild<QComboBox*>(QStringLiteral("cmbResol"))->setCurrentIndex(1);  // 800x600
    m_form->findChild<QLineEdit*>(QStringLiteral("txtFrags"))->setText(QString());
    Save();
    // The expected file is the shipped text with just the edited values replaced, so any other
    // change to comments, order, blank lines or unknown keys fails the comparison.
    QByteArray expected = ShippedText;
    expected.replace("dispX = 1024", "dispX = 800").replace("dispY = 768", "dispY = 600");
    expected.replace("FragLimit = 10", "FragLimit =  ");
    QCOMPARE(Read(UserFile()), expected);
    QCOMPARE(Read(Shipped()), ShippedText);
    // The new file and its folder are open to the owner alone.
    QCOMPARE(Mode(UserFile()), 0600u);
    QCOMPARE(Mode(m_root->path() + "/home/.config/zarvo"), 0700u);
    // Nothing besides the settings file may remain, such as a temporary file; hidden names are
    // listed too.
    QCOMPARE(
        QDir(m_root->path() + "/home/.config/zarvo").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("config.cfg")});
}

void InstalledDialogTest::laterSavesEditTheUsersFile() {
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home/.config/zarvo")));
    QFile user(UserFile());
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("[Game]\r\nTimeLimit = 9\r\n; mine\r\n");
    user.close();
    QVERIFY(Open());
    QCOMPARE(m_form->findChild<QLineEdit*>(QStringLiteral("txtTime"))->text(), QStringLiteral("9"));
    QCOMPARE(m_warnings, QStringList{QStringLiteral("Не беспокойтесь!")});  // the user's file names no resolution
    Save();
    // The missing keys get the dialog's fallbacks .8 and 0, not the shipped 1, 10 and 20: once the
    // user has a file, the default is no longer mixed in. They are added at the end of the
    // section, after the user's comment.
    QCOMPARE(Read(UserFile()),
             QByteArray("[Game]\r\nTimeLimit = 9\r\n; mine\r\nBouncing = .8\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));
    QCOMPARE(Read(Shipped()), ShippedText);
}

void InstalledDialogTest::withoutAHomeNothingIsWrittenAnywhere() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root->path() + "/usr/games"));  // not even a temporary file in the working folder
    QVERIFY(Open(false));
    m_warnings.clear();  // loading found no settings at all, as the game would
    Save();
    // Restored before the comparisons, because a failed one leaves the function at once and later
    // cases would run in the wrong folder.
    QDir::setCurrent(before);
    QCOMPARE(m_warnings, QStringList{QStringLiteral("Не сохранено")});  // a save with nowhere to go is no success
    QCOMPARE(Read(Shipped()), ShippedText);
    QCOMPARE(QDir(m_root->path() + "/usr/games").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
    QVERIFY(!QFile::exists(m_root->path() + "/home/.config"));
}

// Calls the function behind the first save directly, with the user's file already in place. This
// stands for a file that appears after the dialog found none.
void InstalledDialogTest::firstSaveNeverOverwritesAFileThatAppeared() {
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home/.config/zarvo")));
    QFile user(UserFile());
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("[Game]\r\n");
    user.close();
    const ProfileEntry edit{"Game", "TimeLimit", "3"};
    QCOMPARE(CreateFromShippedDefault(QFile::encodeName(Shipped()).toStdString(),
                                      QFile::encodeName(UserFile()).toStdString(), std::span(&edit, 1)),
             std::make_error_code(std::errc::file_exists));
    // The edit is dropped as well: the file that was there first stays as it is.
    QCOMPARE(Read(UserFile()), QByteArray("[Game]\r\n"));
    // A folder that cannot be made (a file stands in its place) fails without writing anything.
    QFile blocker(m_root->path() + "/home/.config/other");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(
        CreateFromShippedDefault(QFile::encodeName(Shipped()).toStdString(),
                                 QFile::encodeName(m_root->path() + "/home/.config/other/config.cfg").toStdString(),
                                 std::span(&edit, 1)),
        std::make_error_code(std::errc::not_a_directory));
    QCOMPARE(Read(Shipped()), ShippedText);
}

void InstalledDialogTest::aFailedFirstSaveIsToldWithTheUsersFile() {
    QFile blocker(m_root->path() + "/home/.config");  // a file where the settings folder must go
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(Open());
    Save();
    // The save's message is the only one: loading fell back to the shipped default without a
    // warning.
    QCOMPARE(m_warnings, QStringList{QStringLiteral("Не сохранено")});
    // The message names the user's file, the one the save was meant to make, and not the shipped
    // default it starts from.
    QCOMPARE(m_texts, QStringList{QStringLiteral("Не удалось сохранить ") + UserFile() + QStringLiteral(": ") +
                                  QString::fromLocal8Bit(std::strerror(ENOTDIR))});
    // Empty content, not the "<no file>" marker, shows that the blocking file is still a file and
    // was not replaced by a folder.
    QCOMPARE(Read(m_root->path() + "/home/.config"), QByteArray());
    QCOMPARE(Read(Shipped()), ShippedText);
}

}  // namespace zarvo::config

// As in any source file that defines its own Q_OBJECT class, the moc output must be included after
// it.
QTEST_MAIN(zarvo::config::InstalledDialogTest)
#include "installed_dialog_test.moc"
