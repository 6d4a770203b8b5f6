// The settings dialog: shows the game's settings from the settings file and saves them back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "install_paths.h"
#include "settings_values.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zarvo::config {

class FrmMain : public QWidget {
  Q_OBJECT

 public:
  // Shows a warning to the user; tests pass their own to watch it without a modal box.
  using Warning = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

  static void ShowWarningBox(QWidget* parent, const QString& title, const QString& text);

  // Portable or installed by the rule both programs share, from the folder of the program.
  explicit FrmMain(QString programFolder, Warning warn = &FrmMain::ShowWarningBox, QWidget* parent = nullptr);
  explicit FrmMain(InstallPaths paths, Warning warn = &FrmMain::ShowWarningBox, QWidget* parent = nullptr);

  // Stores one key; an empty value is stored as a single blank. Nonzero on success.
  int32_t WriteKey(const QString& SectionName, const QString& KeyName, QString KeyValue, const QString& FileName);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  QLabel* AddLabel(int index, const QString& text, const QRect& geometry);
  QLineEdit* AddTextBox(const char* name, const QRect& geometry);
  void SetFocusOrder();

  QString SettingsFile() const;
  QString SettingsFileToLoad() const;
  void StoreKeys(const QString& file, const std::vector<std::array<QString, 3>>& keys);
  QString ReadKey(const QString& section, const QString& key, const QString& fallback) const;
  void LoadSettings();
  void ShowResolution(const QString& dispX);
  void SaveSettings();
  std::optional<Resolution> SelectedResolution() const;
  void OnResolutionEdited(const QString& text);

  InstallPaths paths_;
  Warning warn_;
  bool loaded_ = false;

  std::array<QLabel*, 6> lbls{};
  QComboBox* cmbResol = nullptr;
  QSlider* sldBounce = nullptr;
  QLineEdit* txtTime = nullptr;
  QLineEdit* txtFrags = nullptr;
  QLineEdit* txtSpeed = nullptr;
  QPushButton* cmdSave = nullptr;
};

}  // namespace zarvo::config
