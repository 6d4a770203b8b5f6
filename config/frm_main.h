// The settings dialog: shows the game's settings from the settings file and saves them back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <QString>
#include <QWidget>

#include "common/install_paths.h"
#include "profile_file.h"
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

    // Stores one key in one update of the file; an empty value is stored as a single blank. Nonzero on success.
    int32_t WriteKey(const QString& SectionName, const QString& KeyName, QString KeyValue, const QString& FileName);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QLabel* AddLabel(int index, const QString& text, const QRect& geometry);
    QLineEdit* AddTextBox(const char* name, const QRect& geometry);
    void SetFocusOrder();

    QString SettingsFile() const;
    std::string ReadKey(std::string_view content, const QString& section, const QString& key,
                        const QString& fallback) const;
    void LoadSettings();
    void LoadText(std::size_t index, std::string bytes);
    void ShowResolution(const std::string& dispX, const QString& readFailure);
    std::string StoredText(std::size_t index) const;
    void SaveSettings();
    std::error_code StoreEntries(std::span<const ProfileEntry> entries) const;
    std::optional<Resolution> SelectedResolution() const;
    void OnResolutionEdited(const QString& text);

    // What a text box showed after loading and the file's bytes behind it: a text the user left alone is
    // written back byte for byte, even where the system's character set could not show it.
    struct LoadedText {
        QString shown;
        std::string bytes;
    };

    InstallPaths m_paths;
    Warning m_warn;
    bool m_loaded = false;
    std::array<LoadedText, 3> m_loadedTexts{};

    std::array<QLabel*, 6> lbls{};
    QComboBox* cmbResol = nullptr;
    QSlider* sldBounce = nullptr;
    QLineEdit* txtTime = nullptr;
    QLineEdit* txtFrags = nullptr;
    QLineEdit* txtSpeed = nullptr;
    std::array<QLineEdit**, 3> m_textBoxes{&txtTime, &txtFrags, &txtSpeed};
    QPushButton* cmdSave = nullptr;
};

}  // namespace zarvo::config
