// The settings dialog: shows the game's settings from the settings file and saves them back.
#include "frm_main.h"

#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include "app_icon.h"
#include "dialog_font.h"
#include "first_save.h"
#include "profile_file.h"
#include "system_charset.h"

namespace zarvo::config {
namespace {

constexpr int kClientWidth = 313;
constexpr int kClientHeight = 241;
constexpr std::size_t kValueBufferSize = 128;
constexpr std::size_t kValueBufferLimit = 127;

std::filesystem::path ToPath(const QString& file) {
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromPath(const std::filesystem::path& file) { return QFile::decodeName(QByteArray::fromStdString(file.string())); }

std::string ToSystem(const QString& text) { return ToSystemCharset(text.toStdString()); }

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void FrmMain::ShowWarningBox(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.exec();
}

FrmMain::FrmMain(QString programFolder, Warning warn, QWidget* parent)
    : FrmMain(DecideInstallPaths(SystemPathInputs(ToPath(programFolder))), std::move(warn), parent) {}

FrmMain::FrmMain(InstallPaths paths, Warning warn, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      paths_(std::move(paths)),
      warn_(std::move(warn)) {
  setObjectName(QStringLiteral("frmMain"));
  setAttribute(Qt::WA_QuitOnClose);  // Qt leaves tool windows out of quitting; this one is the program
  setWindowTitle(QStringLiteral("Настройки"));
  setWindowIcon(AppIcon());
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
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
  box->setFont(CaptionFont(false));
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
  for (const Resolution& resolution : kResolutions) {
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
  cmdSave->setFont(CaptionFont(false));
  cmdSave->setFocusPolicy(Qt::StrongFocus);
  cmdSave->setAutoDefault(true);  // Enter presses the focused button, as Space does
  cmdSave->setGeometry(0, 216, kClientWidth, 25);
}

void FrmMain::SetFocusOrder() {
  setTabOrder(cmdSave, sldBounce);
  setTabOrder(sldBounce, txtTime);
  setTabOrder(txtTime, txtFrags);
  setTabOrder(txtFrags, txtSpeed);
  setTabOrder(txtSpeed, cmbResol);
}

void FrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !loaded_) {
    LoadSettings();
  }
}

QString FrmMain::SettingsFile() const { return FromPath(paths_.settingsFile); }

// An installed copy shows the shipped default until the user's own file exists.
QString FrmMain::SettingsFileToLoad() const { return FromPath(SettingsFileToRead(paths_)); }

QString FrmMain::ReadKey(const QString& section, const QString& key, const QString& fallback) const {
  std::array<char, kValueBufferSize> buffer{};
  const std::size_t count = ReadProfileString(ToSystem(section), ToSystem(key), ToSystem(fallback),
                                              std::span(buffer.data(), kValueBufferLimit), ToPath(SettingsFileToLoad()));
  return QString::fromStdString(FromSystemCharset(std::string_view(buffer.data(), count)));
}

void FrmMain::LoadSettings() {
  loaded_ = true;  // before the warning, whose closing activates the dialog again
  sldBounce->setValue(
      SliderPosition(ReadKey(QStringLiteral("Game"), QStringLiteral("Bouncing"), QStringLiteral("0.8")).toStdString()));
  txtTime->setText(ReadKey(QStringLiteral("Game"), QStringLiteral("TimeLimit"), QStringLiteral("0")));
  txtFrags->setText(ReadKey(QStringLiteral("Game"), QStringLiteral("FragLimit"), QStringLiteral("0")));
  txtSpeed->setText(ReadKey(QStringLiteral("Game"), QStringLiteral("SpeedLimit"), QStringLiteral("0")));
  ShowResolution(ReadKey(QStringLiteral("Screen"), QStringLiteral("dispX"), QStringLiteral("0")));
}

void FrmMain::ShowResolution(const QString& dispX) {
  if (const std::optional<Resolution> resolution = ResolutionForWidth(dispX.toStdString())) {
    // Selecting the item, not only showing its text, lets a save keep the loaded resolution.
    cmbResol->setCurrentIndex(cmbResol->findText(Latin1(resolution->item)));
    return;
  }
  warn_(this, QStringLiteral("Не беспокойтесь!"),
        QStringLiteral("В config.cfg прописанно разрешение не предусмотренное видеокартой разработчика :)"));
}

int32_t FrmMain::WriteKey(const QString& SectionName, const QString& KeyName, QString KeyValue,
                          const QString& FileName) {
  if (KeyValue.isEmpty()) {
    KeyValue = QStringLiteral(" ");
  }
  return WriteProfileString(ToSystem(SectionName), ToSystem(KeyName), ToSystem(KeyValue), ToPath(FileName));
}

void FrmMain::SaveSettings() {
  if (!loaded_) {
    LoadSettings();  // a click that beats the first activation must not write the empty controls
  }
  std::vector<std::array<QString, 3>> keys = {
      {QStringLiteral("Game"), QStringLiteral("Bouncing"), QString::fromStdString(BouncingText(sldBounce->value()))},
      {QStringLiteral("Game"), QStringLiteral("TimeLimit"), txtTime->text()},
      {QStringLiteral("Game"), QStringLiteral("FragLimit"), txtFrags->text()},
      {QStringLiteral("Game"), QStringLiteral("SpeedLimit"), txtSpeed->text()},
  };
  if (const std::optional<Resolution> resolution = SelectedResolution()) {
    keys.push_back({QStringLiteral("Screen"), QStringLiteral("dispX"), Latin1(resolution->width)});
    keys.push_back({QStringLiteral("Screen"), QStringLiteral("dispY"), Latin1(resolution->height)});
  }
  StoreKeys(SettingsFile(), keys);
}

void FrmMain::StoreKeys(const QString& file, const std::vector<std::array<QString, 3>>& keys) {
  if (!paths_.portable) {
    if (paths_.settingsFile.empty()) {
      return;  // no home at all: there is no file to save to
    }
    std::vector<KeyEdit> edits;
    for (const auto& [section, key, value] : keys) {
      edits.push_back({ToSystem(section), ToSystem(key), ToSystem(value.isEmpty() ? QStringLiteral(" ") : value)});
    }
    if (CreateFromShippedDefault(paths_.defaultSettingsFile, paths_.settingsFile, edits) != FirstSaveResult::Exists) {
      return;
    }
  }
  for (const auto& [section, key, value] : keys) {
    WriteKey(section, key, value, file);
  }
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
