// The controls dialog: each player's keys, the pads, the window and the frame-rate cap, kept in zarvo.cfg.
#include "frm_controls.h"

#include <cstring>
#include <system_error>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <sys/stat.h>

#include "app_icon.h"
#include "common/key_names.h"
#include "dialog_font.h"
#include "failure_text.h"
#include "first_save.h"
#include "fit_text.h"
#include "tool_window.h"
#include "profile_file.h"
#include "system_charset.h"

namespace zarvo::config {
namespace {

// Lets the user rebind both players' direction keys and set the pad, window, frame-rate and volume
// options. A KeyButton waits for one key press and reports it by signal; FrmControls checks it
// against the other bindings and keeps accepted keys as scan codes in m_keys, while the remaining
// settings live in their widgets until a save. The first showing loads the file into m_keys and
// the widgets, and SaveSettings gathers both into one list of entries that Store writes in one go.
// Captions are refitted whenever a key name or a refusal changes, each time from the full-size
// font.
constexpr int ClientWidth = 313;
constexpr int ClientHeight = 329;
constexpr int KeyRowTop = 36;
constexpr int KeyRowStep = 26;
constexpr std::array<int, 2> PlayerColumn{96, 200};

// Indexed by binding index % 4, so the order has to match that of the bindings: left, right, up,
// down. DirectionCaptions repeats the same order for the row labels.
const std::array<QString, 4> Directions{QStringLiteral("влево"), QStringLiteral("вправо"), QStringLiteral("вверх"),
                                        QStringLiteral("вниз")};
const std::array<QString, 4> DirectionCaptions{QStringLiteral("Влево:"), QStringLiteral("Вправо:"),
                                               QStringLiteral("Вверх:"), QStringLiteral("Вниз:")};

// Goes through Qt's file-name encoding rather than UTF-16 text, so the path holds the bytes the
// file system uses; FromPath is the reverse, for messages.
std::filesystem::path ToPath(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromPath(const std::filesystem::path& file) {
    return QFile::decodeName(QByteArray::fromStdString(file.string()));
}

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QString Reason(const std::error_code& failure) { return QString::fromStdString(FailureReason(failure)); }

// The caps the game takes besides 0, from the shared rule, so the dialog says what the game does.
std::pair<int32_t, int32_t> FrameRateRange() {
    // Tries each number up to 100,000 and keeps the first and last accepted. If the rule took 30
    // to 240, this would give {30, 240}; a gap between the two would not show, and a rule that
    // takes none gives {0, 0}.
    int32_t lowest = 0, highest = 0;
    for (int32_t n = 1; n <= 100'000; ++n) {
        if (!AllowedFrameRate(n)) continue;
        if (lowest == 0) lowest = n;
        highest = n;
    }
    return {lowest, highest};
}

QString FrameRateRangeText() {
    const auto [lowest, highest] = FrameRateRange();
    return QStringLiteral("0 (частота экрана) или от %1 до %2").arg(lowest).arg(highest);
}

// A value quoted in a message, cut where it would not fit one line.
QString Quoted(const QString& text) {
    // Counts UTF-16 units without the ellipsis: a text of 20 is quoted whole, one of 25 becomes
    // its first 20 and "…".
    constexpr qsizetype kLongest = 20;
    return QStringLiteral("«%1»").arg(text.size() > kLongest ? text.left(kLongest) + QStringLiteral("…") : text);
}

// The character the layout puts on the key (Qt's key text, "Ф" where a Russian layout has A), or empty for a
// key that prints none or would look like another: the keypad's, Space, the modifiers. Those keep their table name.
QString LayoutName(const QKeyEvent& event) {
    // Tested first because a keypad digit prints the same character as the one in the main row,
    // and the two are different keys to bind.
    if (event.modifiers().testFlag(Qt::KeypadModifier)) return {};
    QString text = event.text();
    if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).isSpace()) {
        // With Ctrl held, A arrives as the control character 1, which is not printable, so the
        // name comes from the key code 0x41 instead. The bounds leave out Space at 0x20 and Qt's
        // codes for keys without a character, which start at 0x01000000.
        const int key = event.key();
        text = key > 0x20 && key < 0x10000 ? QString(QChar(key)) : QString();  // a letter typed with Ctrl held
    }
    return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace() ? text.toUpper() : QString();
}

// A value that is present and a whole number the game takes, or nothing.
std::optional<int32_t> NumberOf(const QString& text, bool (*allowed)(int32_t)) {
    // The rule is asked only after the whole text has parsed: " 60 " is tried as 60, while "60a"
    // and an empty field give nothing. Nothing is distinct from 0, which is a real setting for
    // both fields.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok && allowed(n) ? std::optional<int32_t>(n) : std::nullopt;
}

}  // namespace

// Bindings are numbered player by player, four directions each: index 5 gives player 5 / 4 + 1 = 2
// and direction 5 % 4 = 1, "Игрок 2, вправо".
QString BindingCaption(std::size_t index) {
    return QStringLiteral("Игрок %1, %2").arg(index / 4 + 1).arg(Directions[index % 4]);
}

KeyButton::KeyButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_capturing) StartCapture();
    });
}

// During a capture the name is only remembered, so the prompt stays until StopCapture puts the
// name up. Otherwise StopCapture is called just for its redrawing.
void KeyButton::ShowKey(const QString& text) {
    m_shown = text;
    if (!m_capturing) StopCapture();
}

void KeyButton::StartCapture() {
    m_capturing = true;
    setText(QStringLiteral("Нажмите клавишу"));
    setFont(QFont());  // the dialog's again, before it is fitted to this text
    FitButton(this);
    // Key presses go to the focused widget, and losing the focus is what cancels the wait, so the
    // button must hold it from the start.
    setFocus(Qt::OtherFocusReason);
}

// Ends the wait and draws m_shown again, whether a key came or not. FitButton may replace the
// button's text with a cut one and sets a tooltip only then, so the full name is kept in m_shown
// and the old tooltip is cleared first.
void KeyButton::StopCapture() {
    m_capturing = false;
    setToolTip({});
    setText(m_shown);
    setFont(QFont());
    FitButton(this);
}

// While it waits for a key, every key is the answer: Tab does not move the focus, Enter and Space do not
// click, shortcuts do not fire.
bool KeyButton::event(QEvent* event) {
    // Accepting the override tells Qt to deliver the key as an ordinary KeyPress, which the next
    // branch takes, instead of firing a shortcut.
    if (m_capturing && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (m_capturing && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Escape) {  // the game's own key: it ends the wait, and the dialog stays
            StopCapture();
            return true;
        }
        if (!key.isAutoRepeat()) {
            // The wait ends before the signal goes out, because the receiver calls ShowKey, which
            // redraws only when no capture is running. If the key is refused, the old name is
            // already back on the button.
            StopCapture();
            // Under X11 and Wayland the native code is the evdev code plus 8: the A key arrives as
            // 38 and is reported as 30.
            emit KeyCaptured(static_cast<int>(key.nativeScanCode()) - 8, LayoutName(key));
        }
        // Repeats of a held key end here too: they neither answer the wait nor reach QPushButton.
        return true;
    }
    return QPushButton::event(event);
}

// Without this a button left by a mouse click elsewhere would go on showing the prompt and swallow
// the first key after its return. The binding stays as it was.
void KeyButton::focusOutEvent(QFocusEvent* event) {
    if (m_capturing) StopCapture();
    QPushButton::focusOutEvent(event);
}

FrmControls::FrmControls(QString programFolder, Warning warn, QWidget* parent)
    : FrmControls(DecideInstallPaths(SystemPathInputs(ToPath(programFolder))), std::move(warn), parent) {}

// The order matters: the font is set before the controls that inherit it are built, texts are
// measured once the controls have their sizes, and the tab order is laid after FitToScreen may
// have given m_content a new parent. No settings are read here; that waits for the first showing.
FrmControls::FrmControls(InstallPaths paths, Warning warn, QWidget* parent)
    : QWidget(parent, ToolWindowFlags),
      m_paths(std::move(paths)),
      m_warn(std::move(warn)),
      m_layout(LayoutKeyNames::ForApplication()) {
    setObjectName(QStringLiteral("frmControls"));
    MakeToolWindow(*this);
    setWindowTitle(QStringLiteral("Управление"));
    setWindowIcon(AppIcon());
    setFont(CaptionFont(false));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("controlsContent"));
    m_content->setFixedSize(ClientWidth, ClientHeight);
    BuildControls();
    FitTexts(m_content);
    FitToScreen();
    SetFocusOrder();
    cmdSave->setFocus();
    connect(cmdSave, &QPushButton::clicked, this, &FrmControls::SaveSettings);
}

// A screen too small for the dialog (800 x 600 at scale 2 is 400 x 300) gets it in a scrolling view that fits.
void FrmControls::FitToScreen() {
    constexpr int FrameWidth = 8, FrameHeight = 40;  // room for a window manager's border and title bar
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, ClientWidth, ClientHeight);
    // With all of 400 x 300 available, the width is min(313, 392) = 313 and the height min(329,
    // 260) = 260, so the height alone calls for the scrolling view.
    const int width = std::min(ClientWidth, available.width() - FrameWidth);
    const int height = std::min(ClientHeight, available.height() - FrameHeight);
    if (width >= ClientWidth && height >= ClientHeight) {
        setFixedSize(ClientWidth, ClientHeight);
        return;
    }
    auto* view = new QScrollArea(this);
    view->setObjectName(QStringLiteral("controlsView"));
    view->setFrameShape(QFrame::NoFrame);
    // The scroll area becomes the parent and owner of m_content; the pointers to the controls
    // inside stay valid.
    view->setWidget(m_content);
    view->setGeometry(0, 0, width, height);
    setFixedSize(width, height);
}

// The empty folder is tested because joining it with the file name would give a bare relative
// name, looked up in the working directory. Callers take an empty result as "nowhere to save".
std::filesystem::path FrmControls::ControlsFile() const {
    return m_paths.userFolder.empty() ? std::filesystem::path() : m_paths.userFolder / ExtraSettingsFileName;
}

QLabel* FrmControls::AddLabel(const char* name, const QString& text, const QRect& geometry, bool bold) {
    auto* label = new QLabel(text, m_content);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(CaptionFont(bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

// Places the controls at fixed pixel positions inside m_content, which owns them, so that
// FitToScreen can move them all at once. Both text fields accept any typing; their numbers are
// checked at the save.
void FrmControls::BuildControls() {
    AddLabel("lblPlayer1", QStringLiteral("Игрок 1"), QRect(PlayerColumn[0], 16, 97, 17));
    AddLabel("lblPlayer2", QStringLiteral("Игрок 2"), QRect(PlayerColumn[1], 16, 97, 17));
    for (std::size_t d = 0; d < 4; ++d) {
        const int y = KeyRowTop + KeyRowStep * static_cast<int>(d);
        AddLabel(QStringLiteral("lblDirection%1").arg(d).toLatin1().constData(), DirectionCaptions[d],
                 QRect(16, y + 3, 73, 17));
    }
    for (std::size_t i = 0; i < BindingCount; ++i) {
        auto* button = new KeyButton(m_content);
        button->setObjectName(Latin1(BindingSettingNames[i]));
        button->setAccessibleName(BindingCaption(i));
        // Binding 6 is player 2, up: column 6 / 4 = 1 at x 200, row 6 % 4 = 2 at y 36 + 2 * 26 =
        // 88. PlayerColumn has two entries, so a binding index above 7 would read past it.
        button->setGeometry(PlayerColumn[i / 4], KeyRowTop + KeyRowStep * static_cast<int>(i % 4), 97, 23);
        // The button does not know which binding it shows, so its index is captured here and
        // handed on with the key.
        connect(button, &KeyButton::KeyCaptured, this,
                [this, i](int evdev, const QString& name) { OnKeyCaptured(i, evdev, name); });
        cmdKeys[i] = button;
    }

    AddLabel("lblFirstPad", QStringLiteral("Первый пульт играет за:"), QRect(16, 155, 177, 17));
    cmbFirstPad = new QComboBox(m_content);
    cmbFirstPad->setObjectName(QStringLiteral("cmbFirstPad"));
    // The item order carries meaning: index 0 is player 1 and index 1 is player 2. Loading
    // subtracts one from the stored number and saving adds it back.
    cmbFirstPad->addItem(QStringLiteral("Игрок 1"));
    cmbFirstPad->addItem(QStringLiteral("Игрок 2"));
    cmbFirstPad->setGeometry(200, 152, 97, 21);

    chkRumble = new QCheckBox(QStringLiteral("Вибрация пульта"), m_content);
    chkRumble->setObjectName(QStringLiteral("chkRumble"));
    chkRumble->setFont(CaptionFont(true));
    chkRumble->setGeometry(16, 180, 200, 19);
    chkWindowed = new QCheckBox(QStringLiteral("Запуск в окне"), m_content);
    chkWindowed->setObjectName(QStringLiteral("chkWindowed"));
    chkWindowed->setFont(CaptionFont(true));
    chkWindowed->setGeometry(16, 202, 200, 19);

    AddLabel("lblFrameRate", QStringLiteral("Ограничение кадров:"), QRect(16, 229, 153, 17));
    txtFrameRate = new QLineEdit(m_content);
    txtFrameRate->setObjectName(QStringLiteral("txtFrameRate"));
    txtFrameRate->setToolTip(QStringLiteral("Можно ") + FrameRateRangeText());
    txtFrameRate->setGeometry(200, 226, 49, 19);
    AddLabel("lblFrameRateUnit", QStringLiteral("к/с"), QRect(253, 229, 25, 17));

    AddLabel("lblVolume", QStringLiteral("Звук:"), QRect(16, 253, 153, 17));
    txtVolume = new QLineEdit(m_content);
    txtVolume->setObjectName(QStringLiteral("txtVolume"));
    txtVolume->setToolTip(QStringLiteral("0 — без звука, иначе громкость до 100"));
    txtVolume->setGeometry(200, 250, 49, 19);
    AddLabel("lblVolumeUnit", QStringLiteral("из 100"), QRect(253, 253, 50, 17));

    lblRefused = AddLabel("lblRefused", QString(), QRect(16, 272, 281, 30), false);
    lblRefused->setWordWrap(true);
    lblRefused->setStyleSheet(QStringLiteral("color: #c00000"));

    cmdSave = new QPushButton(QStringLiteral("Сохранить"), m_content);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setFocusPolicy(Qt::StrongFocus);
    cmdSave->setAutoDefault(true);
    cmdSave->setGeometry(0, ClientHeight - 25, ClientWidth, 25);
}

// Links the controls pairwise into one Tab chain: the save button, player 1's four keys, player
// 2's four, then the rest from top to bottom.
void FrmControls::SetFocusOrder() {
    QWidget* previous = cmdSave;
    for (KeyButton* button : cmdKeys) {
        setTabOrder(previous, button);
        previous = button;
    }
    for (QWidget* next :
         std::initializer_list<QWidget*>{cmbFirstPad, chkRumble, chkWindowed, txtFrameRate, txtVolume}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void FrmControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading happens once, so hiding and showing the dialog again keeps edits that are not saved
    // yet.
    if (!m_loaded) LoadSettings();
}

void FrmControls::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();  // as the close box does: nothing is saved
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmControls::LoadSettings() {
    m_loaded = true;
    const std::filesystem::path file = ControlsFile();
    std::string content;
    struct stat info {};
    // This read serves only to learn why a file cannot be read; the values come from the second
    // read below. A missing file is normal and gets no message. lstat does not follow links, so a
    // link whose target is gone counts as present and is reported.
    if (const std::error_code failure = file.empty() ? std::error_code{} : ReadProfileFile(file, content);
        failure && ::lstat(file.c_str(), &info) == 0) {
        const QString text =
            QStringLiteral("Не удалось прочитать ") + FromPath(file) + QStringLiteral(": ") + Reason(failure);
        // Runs when control returns to the event loop, so the box does not hold up the showing.
        // With this as the context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, text] { m_warn(this, QStringLiteral("Не прочитано"), text); });
    }
    const ExtraSettingsRead load = ReadExtraSettingsFile(file);
    const ExtraSettings& s = load.Settings;
    // Set before the loop, since ShowBinding takes the key from m_keys.
    m_keys = s.Keys;
    for (std::size_t i = 0; i < BindingCount; ++i) ShowBinding(i, QString());
    cmbFirstPad->setCurrentIndex(s.FirstPadPlays - 1);
    chkRumble->setChecked(s.Rumble);
    chkWindowed->setChecked(s.Windowed);
    txtFrameRate->setText(QString::number(s.MaxFrameRate));
    txtVolume->setText(QString::number(s.Volume));
    QStringList lines;
    for (std::size_t i = 0; i < BindingCount; ++i) {
        if (load.UnknownKeyNames[i].empty()) continue;
        lines << QStringLiteral("%1: неизвестная клавиша: %2")
                     .arg(BindingCaption(i), QString::fromUtf8(load.UnknownKeyNames[i]));
    }
    if (!load.Refused.empty()) {
        QStringList names;
        for (const std::size_t i : load.Refused) names << BindingCaption(i);
        lines << QStringLiteral("Игра не примет из zarvo.cfg: %1").arg(names.join(QStringLiteral("; ")));
    }
    if (!lines.isEmpty()) {
        ShowRefusal(lines.join(QLatin1Char('\n')) + QStringLiteral("; стоят клавиши по умолчанию"));
    }
}

// Starts again from the full-size font and no tooltip, because FitLabel only ever shrinks: a short
// message after a long one would otherwise keep the small font and the old tooltip.
void FrmControls::ShowRefusal(const QString& text) {
    lblRefused->setToolTip({});
    lblRefused->setFont(CaptionFont(false));
    lblRefused->setText(text);
    FitLabel(lblRefused);
}

// A key read from the file is named by the display's layout; one pressed here by what Qt said of it.
void FrmControls::ShowBinding(std::size_t index, const QString& layoutName) {
    const KeyName* key = KeyByScan(m_keys[index]);
    QString name = layoutName;
    if (name.isEmpty() && key != nullptr) name = m_layout.NameOf(key->Evdev);
    if (name.isEmpty() && key != nullptr) name = Latin1(key->SdlName);
    cmdKeys[index]->ShowKey(name);
}

// Renames all the buttons, including those whose keys were pressed here: the names Qt gave them
// are not stored, so the new layout's names take their place.
void FrmControls::UseLayout(LayoutKeyNames layout) {
    m_layout = std::move(layout);
    for (std::size_t i = 0; i < BindingCount; ++i) ShowBinding(i, QString());
}

// The game would refuse the same keys at its start; refusing them here shows why at once.
void FrmControls::OnKeyCaptured(std::size_t index, int evdev, const QString& layoutName) {
    const KeyName* key = KeyByEvdev(evdev);
    QString name = layoutName.isEmpty() && key ? m_layout.NameOf(key->Evdev) : layoutName;
    if (name.isEmpty() && key != nullptr) name = Latin1(key->SdlName);
    // A key another binding holds is refused here, never taken from it: the file's rule of which binding gives
    // way is for bindings that were already made.
    const BindingCheck check = CheckBinding(m_keys, index, key);
    switch (check.Fault) {
        case BindingFault::UnknownKey: ShowRefusal(QStringLiteral("Эту клавишу игра не знает: не принята")); return;
        case BindingFault::ReservedKey:
            ShowRefusal(QStringLiteral("«%1» занята самой игрой: не принята").arg(name));
            return;
        case BindingFault::HeldByAnother:
            ShowRefusal(QStringLiteral("«%1» уже у: %2; не принята").arg(name, BindingCaption(check.Holder)));
            return;
        case BindingFault::None: break;
    }
    // From here key is dereferenced without a test, which relies on CheckBinding reporting a fault
    // for a null key.
    m_keys[index] = key->Scan;
    ShowBinding(index, layoutName);
    lblRefused->clear();
    lblRefused->setToolTip({});
}

// One click is one replace of the file; a cap or a volume the game would not take is left out and said so.
void FrmControls::SaveSettings() {
    // A save before the first showing would otherwise write the unfilled controls over the user's
    // settings.
    if (!m_loaded) LoadSettings();
    ExtraSettings s;
    s.Keys = m_keys;
    s.FirstPadPlays = cmbFirstPad->currentIndex() + 1;
    s.Rumble = chkRumble->isChecked();
    s.Windowed = chkWindowed->isChecked();
    const std::optional<int32_t> rate = NumberOf(txtFrameRate->text(), AllowedFrameRate);
    const std::optional<int32_t> volume = NumberOf(txtVolume->text(), AllowedVolume);
    // The fallbacks only fill the structure; their entries are removed below. With "abc" as the
    // cap, rate is empty and 0 stands in, but 0 means the screen's own rate and must not be stored
    // as if the user had chosen it.
    s.MaxFrameRate = rate.value_or(0);
    s.Volume = volume.value_or(DefaultVolume);
    std::vector<ProfileEntry> entries = ControlsProfileEntries(s);
    // Entries are matched by exact key name, so these spellings have to stay the same as those
    // ControlsProfileEntries produces.
    std::erase_if(entries, [&](const ProfileEntry& entry) {
        return (!rate && entry.key == "MaxFrameRate") || (!volume && entry.key == "Volume");
    });
    const std::error_code failure = Store(entries);
    if (failure) {
        const QString file =
            ControlsFile().empty() ? QStringLiteral("~/.config/zarvo/zarvo.cfg") : FromPath(ControlsFile());
        m_warn(this, QStringLiteral("Не сохранено"),
               QStringLiteral("Не удалось сохранить ") + file + QStringLiteral(": ") + Reason(failure));
    } else if (!rate || !volume) {
        QStringList refused;
        if (!rate)
            refused << QStringLiteral("«Ограничение кадров» = %1 — можно %2")
                           .arg(Quoted(txtFrameRate->text()), FrameRateRangeText());
        if (!volume) refused << QStringLiteral("«Звук» = %1 — можно от 0 до 100").arg(Quoted(txtVolume->text()));
        m_warn(this, QStringLiteral("Сохранено не всё"),
               QStringLiteral("Не сохранено: %1. Остальное сохранено.").arg(refused.join(QStringLiteral("; "))));
    }
}

// An installed copy may have no settings folder yet; it is made as the first save of config.cfg makes it.
std::error_code FrmControls::Store(const std::vector<ProfileEntry>& entries) const {
    const std::filesystem::path file = ControlsFile();
    if (file.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (m_paths.portable) return WriteProfileStrings(entries, file, m_paths.stateFolder);
    const std::error_code created = CreateFromShippedDefault({}, file, entries);
    // Creation is tried first and its error decides, rather than a separate test for the file, so
    // a file that appears in between is edited and not lost. Other errors go back to SaveSettings,
    // which shows the reason.
    return created == std::errc::file_exists ? WriteProfileStrings(entries, file, m_paths.stateFolder) : created;
}

}  // namespace zarvo::config
