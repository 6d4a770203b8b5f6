// The settings dialog: shows the game's settings from the settings file and saves them back.
#include "frm_main.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include "app_icon.h"
#include "dialog_font.h"
#include "failure_text.h"
#include "first_save.h"
#include "fit_text.h"
#include "tool_window.h"
#include "profile_file.h"
#include "system_charset.h"

namespace zarvo::config {
namespace {

constexpr int ClientWidth = 313;
constexpr int ClientHeight = 241;
constexpr std::size_t ValueBufferLimit = 127;

std::filesystem::path ToPath(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromPath(const std::filesystem::path& file) {
    return QFile::decodeName(QByteArray::fromStdString(file.string()));
}

std::string ToSystem(const QString& text) { return ToSystemCharset(text.toStdString()); }

QString FromSystem(std::string_view text) { return QString::fromStdString(FromSystemCharset(text)); }

// The profile writer stores an empty value as a single blank.
std::string ValueForWriter(std::string value) { return value.empty() ? std::string(" ") : value; }

const QString Game = QStringLiteral("Game");
const QString Screen = QStringLiteral("Screen");
constexpr std::array<const char*, 3> TextKeys{"TimeLimit", "FragLimit", "SpeedLimit"};
// The fields of those keys as their labels name them.
const std::array<QString, 3> TextFields{QStringLiteral("«Ограничение по времени»"),
                                        QStringLiteral("«Ограничение по очкам»"),
                                        QStringLiteral("«Ограничение скорости мяча»")};

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void FrmMain::ShowWarningBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

FrmMain::FrmMain(QString programFolder, Warning warn, QWidget* parent)
    : FrmMain(DecideInstallPaths(SystemPathInputs(ToPath(programFolder))), std::move(warn), parent) {}

FrmMain::FrmMain(InstallPaths paths, Warning warn, QWidget* parent)
    : QWidget(parent, ToolWindowFlags), m_paths(std::move(paths)), m_warn(std::move(warn)) {
    setObjectName(QStringLiteral("frmMain"));
    MakeToolWindow(*this);
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowIcon(AppIcon());
    setFixedSize(ClientWidth, ClientHeight);
    setFont(CaptionFont(false));  // every control without a font of its own takes this one
    BuildControls();
    FitTexts(this);
    SetFocusOrder();
    cmdSave->setFocus();
    connect(cmdSave, &QPushButton::clicked, this, &FrmMain::SaveSettings);
    connect(cmbResol->lineEdit(), &QLineEdit::textEdited, this, &FrmMain::OnResolutionEdited);
}

QLabel* FrmMain::AddLabel(int index, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lbls%1").arg(index));
    label->setFont(CaptionFont(true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    lbls[static_cast<std::size_t>(index)] = label;
    return label;
}

QLineEdit* FrmMain::AddTextBox(const char* name, const QRect& geometry) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setGeometry(geometry);
    return box;
}

void FrmMain::BuildControls() {
    AddLabel(5, QStringLiteral("Разрешение экрана:"), QRect(16, 24, 129, 17));

    cmbResol = new QComboBox(this);
    cmbResol->setObjectName(QStringLiteral("cmbResol"));
    cmbResol->setEditable(true);
    cmbResol->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes a fourth item
    cmbResol->setCompleter(nullptr);                 // nor is it completed into an item behind the user's back
    for (const Resolution& resolution : Resolutions) {
        cmbResol->addItem(Latin1(resolution.item));
    }
    cmbResol->setCurrentIndex(-1);
    cmbResol->setGeometry(152, 21, 113, 21);

    AddLabel(0, QStringLiteral("Баунсинг:"), QRect(16, 56, 65, 17));

    sldBounce = new QSlider(Qt::Horizontal, this);
    sldBounce->setObjectName(QStringLiteral("sldBounce"));
    sldBounce->setRange(0, 10);
    sldBounce->setSingleStep(1);
    sldBounce->setPageStep(5);
    sldBounce->setTickPosition(QSlider::TicksBelow);
    sldBounce->setTickInterval(1);
    sldBounce->setFocusPolicy(Qt::StrongFocus);
    sldBounce->setGeometry(16, 72, 193, 17);

    AddLabel(1, QStringLiteral("Ограничение по времени:"), QRect(16, 107, 153, 17));
    txtTime = AddTextBox("txtTime", QRect(200, 104, 49, 19));
    AddLabel(4, QStringLiteral("мин"), QRect(253, 107, 25, 17));
    AddLabel(2, QStringLiteral("Ограничение по очкам:"), QRect(16, 139, 153, 17));
    txtFrags = AddTextBox("txtFrags", QRect(200, 136, 49, 19));
    AddLabel(3, QStringLiteral("Ограничение скорости мяча:"), QRect(16, 171, 177, 17));
    txtSpeed = AddTextBox("txtSpeed", QRect(200, 168, 49, 19));

    cmdSave = new QPushButton(QStringLiteral("Сохранить"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setFocusPolicy(Qt::StrongFocus);
    cmdSave->setAutoDefault(true);  // Enter presses the focused button, as Space does
    cmdSave->setGeometry(0, 216, ClientWidth, 25);
}

void FrmMain::SetFocusOrder() {
    setTabOrder(cmdSave, sldBounce);
    setTabOrder(sldBounce, txtTime);
    setTabOrder(txtTime, txtFrags);
    setTabOrder(txtFrags, txtSpeed);
    setTabOrder(txtSpeed, cmbResol);
}

// Loading waits for the window to be shown, not to be active: a window that never gets the focus
// (no window manager, or one that stops focus stealing) must still show the file's values.
void FrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_loaded) {
        LoadSettings();
    }
}

void FrmMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();  // as the close box does: nothing is saved
        return;
    }
    QWidget::keyPressEvent(event);
}

QString FrmMain::SettingsFile() const { return FromPath(m_paths.settingsFile); }

// The profile reader's rule: a value longer than its 128-character buffer holds is cut to 126 bytes.
std::string FrmMain::ReadKey(std::string_view content, const QString& section, const QString& key,
                             const QString& fallback) const {
    // The value may be the fallback itself: every text it may point into lives to the return.
    const std::string sectionText = ToSystem(section), keyText = ToSystem(key), fallbackText = ToSystem(fallback);
    const std::string_view value = FindProfileValue(content, sectionText, keyText, fallbackText);
    return std::string(value.substr(0, std::min(value.size(), ValueBufferLimit - 1)));
}

// One read of the file for all five values. A file that is there but cannot be read is said so, instead of
// the warning about the resolution its missing values would bring.
void FrmMain::LoadSettings() {
    m_loaded = true;
    const std::filesystem::path file = SettingsFileToRead(m_paths);
    std::string content;
    const std::error_code failure = file.empty() ? std::error_code{} : ReadProfileFile(file, content);
    struct stat info {};
    const bool unreadable = failure && ::lstat(file.c_str(), &info) == 0;
    sldBounce->setValue(SliderPosition(ReadKey(content, Game, QStringLiteral("Bouncing"), QStringLiteral("0.8"))));
    for (std::size_t i = 0; i < TextKeys.size(); ++i) {
        LoadText(i, ReadKey(content, Game, QString::fromLatin1(TextKeys[i]), QStringLiteral("0")));
    }
    const std::string dispX = ReadKey(content, Screen, QStringLiteral("dispX"), QStringLiteral("0"));
    if (unreadable) {
        ShowResolution(dispX, QStringLiteral("Не удалось прочитать ") + FromPath(file) + QStringLiteral(": ") +
                                  QString::fromStdString(FailureReason(failure)));
    } else {
        ShowResolution(dispX, {});
    }
}

void FrmMain::LoadText(std::size_t index, std::string bytes) {
    LoadedText& loaded = m_loadedTexts[index];
    loaded.bytes = std::move(bytes);
    QLineEdit* box = *m_textBoxes[index];
    box->setText(FromSystem(loaded.bytes));
    loaded.shown = box->text();
}

void FrmMain::ShowResolution(const std::string& dispX, const QString& readFailure) {
    if (const std::optional<Resolution> resolution = ResolutionForWidth(dispX)) {
        // Selecting the item, not only showing its text, lets a save keep the loaded resolution.
        cmbResol->setCurrentIndex(cmbResol->findText(Latin1(resolution->item)));
        return;
    }
    // Once the dialog is on the screen, so the box does not stand there alone.
    QTimer::singleShot(0, this, [this, readFailure] {
        if (!readFailure.isEmpty()) {
            m_warn(this, QStringLiteral("Не прочитано"), readFailure);
            return;
        }
        m_warn(this, QStringLiteral("Не беспокойтесь!"),
               QStringLiteral("В config.cfg прописанно разрешение не предусмотренное видеокартой разработчика :)"));
    });
}

int32_t FrmMain::WriteKey(const QString& SectionName, const QString& KeyName, QString KeyValue,
                          const QString& FileName) {
    return WriteProfileString(ToSystem(SectionName), ToSystem(KeyName), ValueForWriter(ToSystem(KeyValue)),
                              ToPath(FileName));
}

std::string FrmMain::StoredText(std::size_t index) const {
    const LoadedText& loaded = m_loadedTexts[index];
    const QString text = (*m_textBoxes[index])->text();
    return ValueForWriter(text == loaded.shown ? loaded.bytes : ToSystem(text));
}

// One click is one replace of the file, so a crash never leaves half a save. A value that would break its
// line is left out and the others are saved; the user is told which, or why nothing was saved.
void FrmMain::SaveSettings() {
    if (!m_loaded) {
        LoadSettings();  // a click that beats the first showing must not write the empty controls
    }
    std::vector<ProfileEntry> entries{{"Game", "Bouncing", BouncingText(sldBounce->value())}};
    QStringList refused;
    for (std::size_t i = 0; i < TextKeys.size(); ++i) {
        std::string value = StoredText(i);
        if (FitsOnOneLine(value)) {
            entries.push_back({"Game", TextKeys[i], std::move(value)});
        } else {
            refused << TextFields[i];
        }
    }
    if (const std::optional<Resolution> resolution = SelectedResolution()) {
        entries.push_back({"Screen", "dispX", std::string(resolution->width)});
        entries.push_back({"Screen", "dispY", std::string(resolution->height)});
    }
    const std::error_code failure = StoreEntries(entries);
    if (failure) {
        // Without any home there is no path to name; the file's place is given as the user knows it.
        const QString file =
            m_paths.settingsFile.empty() ? QStringLiteral("~/.config/zarvo/config.cfg") : SettingsFile();
        m_warn(this, QStringLiteral("Не сохранено"),
               QStringLiteral("Не удалось сохранить ") + file + QStringLiteral(": ") +
                   QString::fromStdString(FailureReason(failure)));
    } else if (!refused.isEmpty()) {
        m_warn(this, QStringLiteral("Сохранено не всё"),
               QStringLiteral("Не сохранено: %1 — значение не может содержать перевод строки. Остальное сохранено.")
                   .arg(refused.join(QStringLiteral(", "))));
    }
}

// An installed copy makes the user's file from the shipped default at its first save, so keys the dialog
// never shows (dispCols, cursor) and the comments carry over; once the file exists it is edited like any.
std::error_code FrmMain::StoreEntries(std::span<const ProfileEntry> entries) const {
    if (m_paths.portable) {
        return WriteProfileStrings(entries, m_paths.settingsFile, m_paths.stateFolder);
    }
    if (m_paths.settingsFile.empty()) {
        return std::make_error_code(std::errc::no_such_file_or_directory);  // no home at all: nothing to save to
    }
    const std::error_code created =
        CreateFromShippedDefault(m_paths.defaultSettingsFile, m_paths.settingsFile, entries);
    return created == std::errc::file_exists ? WriteProfileStrings(entries, m_paths.settingsFile, m_paths.stateFolder)
                                             : created;
}

std::optional<Resolution> FrmMain::SelectedResolution() const {
    const int index = cmbResol->currentIndex();
    if (index < 0) {
        return std::nullopt;
    }
    return ResolutionForItem(cmbResol->itemText(index).toStdString());
}

// Typing in the edit field selects the item it then names, or no item at all, so a save writes
// what the user sees rather than an item picked earlier.
void FrmMain::OnResolutionEdited(const QString& text) {
    const std::optional<Resolution> named = ResolutionForItem(text.toStdString());
    const int match = named ? cmbResol->findText(Latin1(named->item)) : -1;
    if (match == cmbResol->currentIndex()) {
        return;
    }
    QLineEdit* edit = cmbResol->lineEdit();
    const int cursor = edit->cursorPosition();
    cmbResol->setCurrentIndex(match);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

}  // namespace zarvo::config
