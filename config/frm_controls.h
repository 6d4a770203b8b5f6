// The controls dialog: each player's keys, the pads, the window and the frame-rate cap, kept in zarvo.cfg.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "common/install_paths.h"
#include "controls_values.h"
#include "frm_main.h"
#include "layout_key_names.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zarvo::config {

// A button that shows a bound key and, once clicked, takes the next key pressed on it, Tab and Enter included.
class KeyButton : public QPushButton {
    Q_OBJECT

public:
    explicit KeyButton(QWidget* parent = nullptr);
    bool Capturing() const { return m_capturing; }
    void StartCapture();
    void StopCapture();
    void ShowKey(const QString& text);

signals:
    // The evdev code of the key (the native scan code less 8) and the layout's own name for it.
    void KeyCaptured(int evdev, const QString& layoutName);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_capturing = false;
    QString m_shown;
};

class FrmControls : public QWidget {
    Q_OBJECT

public:
    // The same box as the settings dialog's; tests pass their own.
    using Warning = FrmMain::Warning;

    explicit FrmControls(QString programFolder, Warning warn = &FrmMain::ShowWarningBox, QWidget* parent = nullptr);
    explicit FrmControls(InstallPaths paths, Warning warn = &FrmMain::ShowWarningBox, QWidget* parent = nullptr);

    // Where the dialog reads and saves: beside config.cfg; empty when there is no home at all.
    std::filesystem::path ControlsFile() const;

    // The layout that names keys read from the file; the display's own unless told otherwise.
    void UseLayout(LayoutKeyNames layout);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FitToScreen();
    QLabel* AddLabel(const char* name, const QString& text, const QRect& geometry, bool bold = true);
    void SetFocusOrder();
    void LoadSettings();
    void ShowBinding(std::size_t index, const QString& layoutName);
    void ShowRefusal(const QString& text);
    void OnKeyCaptured(std::size_t index, int evdev, const QString& layoutName);
    void SaveSettings();
    std::error_code Store(const std::vector<ProfileEntry>& entries) const;

    InstallPaths m_paths;
    Warning m_warn;
    LayoutKeyNames m_layout;
    bool m_loaded = false;
    BindingScans m_keys = DefaultBindingScans;

    QWidget* m_content = nullptr;  // every control; in a scrolling view on a screen too small for it
    std::array<KeyButton*, BindingCount> cmdKeys{};
    QComboBox* cmbFirstPad = nullptr;
    QCheckBox* chkRumble = nullptr;
    QCheckBox* chkWindowed = nullptr;
    QLineEdit* txtFrameRate = nullptr;
    QLineEdit* txtVolume = nullptr;
    QLabel* lblRefused = nullptr;
    QPushButton* cmdSave = nullptr;
};

// The text shown for one direction of one player, "Игрок 1, влево".
QString BindingCaption(std::size_t index);

}  // namespace zarvo::config
