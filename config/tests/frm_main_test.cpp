// Tests of the settings dialog on the offscreen platform: loading, the warning, saving and the focus order.
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "frm_main.h"
#include "system_charset.h"

namespace zarvo::config {
namespace {

// Drives the settings dialog as a user would and compares the settings file byte for byte with
// what a save should leave. A test typically puts a file into a fresh temporary folder with Store,
// shows the dialog with Open, works its widgets, then calls Save and reads the file back with
// Content. Loading hangs on the first activation of the window, so values can be checked only
// after Open has returned true. Warnings go to a callback that collects them in a list, so no
// message box appears.
const QString kWarningTitle = QStringLiteral("Не беспокойтесь!");
const QString kWarningText =
    QStringLiteral("В config.cfg прописанно разрешение не предусмотренное видеокартой разработчика :)");

// Gives the bytes the settings file holds for a text, so inputs and expected contents follow the
// locale the tests run in.
QByteArray System(const QString& text) { return QByteArray::fromStdString(ToSystemCharset(text.toStdString())); }

}  // namespace

// Qt Test runs init before and cleanup after every test function and every data row, so no dialog,
// file or warning carries over. A slot ending in _data supplies the rows for the slot of the same
// name.
class FrmMainTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void loadsDefaultsAndWarnsWithoutFile();
  void loadsOnFirstActivationOnly();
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
  // The dialog is given only the folder; the file is expected in its kestrum subfolder, which init
  // creates because opening a QFile for writing makes no folders.
  QString FilePath() const { return folder_->path() + QStringLiteral("/kestrum/config.cfg"); }
  void Store(const QByteArray& content) const;
  QByteArray Content() const;
  void Create();
  bool Open();
  template <typename T>
  T* Find(const char* name) const {
    // findChild matches both type and object name and returns null otherwise. Callers use the
    // result unchecked, so the names here must stay equal to the object names set in the dialog.
    return form_->findChild<T*>(QString::fromLatin1(name));
  }
  QSlider* Slider() const { return Find<QSlider>("sldBounce"); }
  QComboBox* Combo() const { return Find<QComboBox>("cmbResol"); }
  QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
  void Save() const { QTest::mouseClick(Find<QPushButton>("cmdSave"), Qt::LeftButton); }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<FrmMain> form_;
  // One "title|text" entry for each warning the dialog raised since init.
  QStringList warnings_;
};

void FrmMainTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("kestrum")));
  warnings_.clear();
}

// The dialog goes first, because destroying the QTemporaryDir deletes the folder the dialog was
// given.
void FrmMainTest::cleanup() {
  form_.reset();
  folder_.reset();
}

// Replaces the whole file, as WriteOnly truncates. Without the Text flag the CR LF pairs are
// stored exactly as given. A failed QVERIFY marks the test as failed but leaves only this helper.
void FrmMainTest::Store(const QByteArray& content) const {
  QFile file(FilePath());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
}

QByteArray FrmMainTest::Content() const {
  QFile file(FilePath());
  // The marker keeps a missing file apart from an empty one in a failed comparison.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void FrmMainTest::Create() {
  form_ = std::make_unique<FrmMain>(folder_->path(), [this](QWidget* parent, const QString& title, const QString& text) {
    // Holds only for warnings raised after construction: until make_unique returns, form_ is still
    // null.
    QCOMPARE(parent, form_.get());
    warnings_ << title + QLatin1Char('|') + text;
  });
}

// Waits for activation, not just for the window to be visible, since activation triggers the
// loading. Returns false when the wait times out.
bool FrmMainTest::Open() {
  Create();
  form_->show();
  return QTest::qWaitForWindowActive(form_.get());
}

void FrmMainTest::loadsDefaultsAndWarnsWithoutFile() {
  QVERIFY(Open());
  QCOMPARE(Slider()->value(), 8);
  QCOMPARE(Box("txtTime")->text(), QStringLiteral("0"));
  QCOMPARE(Box("txtFrags")->text(), QStringLiteral("0"));
  QCOMPARE(Box("txtSpeed")->text(), QStringLiteral("0"));
  QCOMPARE(Combo()->currentIndex(), -1);
  QCOMPARE(Combo()->currentText(), QString());
  QCOMPARE(warnings_, QStringList{kWarningTitle + QLatin1Char('|') + kWarningText});

  Save();
  // With no resolution selected, the save creates the file and [Game] but no [Screen] section.
  QCOMPARE(Content(), QByteArray("[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));

  // Selecting an item makes the next save append [Screen], with both width and height taken from
  // that item.
  Combo()->setCurrentIndex(Combo()->findText(QStringLiteral("1024x768")));
  Save();
  QCOMPARE(Content(), QByteArray("[Game]\r\nBouncing = .8\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"
                                 "[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n"));
  QVERIFY(form_->isVisible());
  QCOMPARE(warnings_.size(), 1);
}

void FrmMainTest::loadsOnFirstActivationOnly() {
  Store("[Game]\r\nBouncing = .3\r\nTimeLimit = 5\r\n[Screen]\r\ndispX = 640\r\n");
  Create();
  QCOMPARE(Box("txtTime")->text(), QString());  // nothing is read before the dialog is shown

  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QCOMPARE(Slider()->value(), 3);
  QCOMPARE(Box("txtTime")->text(), QStringLiteral("5"));
  QCOMPARE(Combo()->currentText(), QStringLiteral("640x480"));

  // Every value differs from the first file, and a width of 1 matches no resolution, so a second
  // load would move the slider, change the text and raise a warning.
  Store("[Game]\r\nBouncing = 1\r\nTimeLimit = 9\r\n[Screen]\r\ndispX = 1\r\n");
  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QCOMPARE(Slider()->value(), 3);
  QCOMPARE(Box("txtTime")->text(), QStringLiteral("5"));
  QVERIFY(warnings_.isEmpty());
}

// Covers SliderPosition: .85 gives 8.5 and 0.75 gives 7.5, and both become 8 because halves round
// to even. 1e12 is clamped to 10 while still a double, before the conversion to int.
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
  // TimeLimit is present but empty, which must show as an empty box and not as the 0 used for a
  // missing key.
  Store("[Game]\r\nTimeLimit = \r\nFragLimit = 7\r\nSpeedLimit = " + System(QStringLiteral("быстро")) +
        "\r\n[Screen]\r\ndispX = 800\r\n");
  QVERIFY(Open());
  QCOMPARE(Box("txtTime")->text(), QString());
  QCOMPARE(Box("txtFrags")->text(), QStringLiteral("7"));
  QCOMPARE(Box("txtSpeed")->text(), QStringLiteral("быстро"));
}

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
  // For the unmatched rows shown is empty; findText finds no such item and returns -1, the index
  // expected when nothing is selected.
  QCOMPARE(Combo()->currentIndex(), Combo()->findText(shown));
  QCOMPARE(warnings_.size(), warned ? 1 : 0);
}

// Position 3 becomes 0.3 and loses its leading zero, while 10 and 0 come out as "1" and "0",
// without a point.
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
  // These lines already hold what the dialog writes back, so only the Bouncing line may change.
  const QByteArray rest = "TimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n[Screen]\r\ndispX = 800\r\ndispY = 600\r\n";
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
  // Clears the box through key events, as a user would, while the other two boxes are set
  // directly.
  QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(time, Qt::Key_Delete);
  QCOMPARE(time->text(), QString());
  Box("txtFrags")->setText(QStringLiteral("много"));
  Box("txtSpeed")->setText(QStringLiteral("  12.5e3 x "));
  Save();
  // A cleared box is stored as a single blank, hence two blanks after the equals sign. Blanks
  // around the SpeedLimit text survive, and the missing Bouncing key is added after the section's
  // existing keys.
  QCOMPARE(Content(), "[Game]\r\nTimeLimit =  \r\nFragLimit = " + System(QStringLiteral("много")) +
                          "\r\nSpeedLimit =   12.5e3 x \r\nBouncing = .8\r\n");
}

void FrmMainTest::keepsResolutionWithoutSelectedItem() {
  // No item has the width 1280, so saving must leave dispX and dispY alone, along with the
  // hand-written line and the dispCols key.
  const QByteArray screen = "; hand-edited\r\n[Screen]\r\ndispX = 1280\r\ndispY = 1024\r\ndispCols = 32\r\n";
  Store(screen + "[Game]\r\nBouncing = .5\r\n");
  QVERIFY(Open());
  QCOMPARE(warnings_.size(), 1);
  Save();
  QCOMPARE(Content(), screen + "[Game]\r\nBouncing = .5\r\nTimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n");
}

void FrmMainTest::savesLoadedResolutionAndItsHeight() {
  Store("[Screen]\r\ndispX =  800 \r\ndispY = 123\r\ndispCols = 16\r\n[Game]\r\n");
  QVERIFY(Open());
  Save();
  // The blanks around 800 are gone and dispY turns from 123 into 600, because both values come
  // from the matched resolution and not from the file.
  QCOMPARE(Content(), QByteArray("[Screen]\r\ndispX = 800\r\ndispY = 600\r\ndispCols = 16\r\n[Game]\r\nBouncing = .8\r\n"
                                 "TimeLimit = 0\r\nFragLimit = 0\r\nSpeedLimit = 0\r\n"));
}

void FrmMainTest::typingInComboDecidesTheSelection() {
  Store("[Screen]\r\ndispX = 1024\r\ndispY = 768\r\n");
  QVERIFY(Open());
  QLineEdit* edit = Combo()->lineEdit();
  // Ctrl+A selects the old text, so the first typed character replaces it.
  const auto retype = [&](const QString& text) {
    Combo()->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  };

  retype(QStringLiteral("800x600"));
  QCOMPARE(Combo()->currentIndex(), 1);
  Save();
  QVERIFY(Content().startsWith("[Screen]\r\ndispX = 800\r\ndispY = 600\r\n"));

  // A text matching no item stays in the box without being added to the list, and the save keeps
  // the 800 and 600 stored just before.
  retype(QStringLiteral("1280x1024"));
  QCOMPARE(Combo()->currentIndex(), -1);
  QCOMPARE(Combo()->currentText(), QStringLiteral("1280x1024"));
  QCOMPARE(Combo()->count(), 3);
  Save();
  QVERIFY(Content().startsWith("[Screen]\r\ndispX = 800\r\ndispY = 600\r\n"));
}

void FrmMainTest::saveBeforeActivationKeepsTheFile() {
  // These values differ from the defaults, so a save that wrote the controls before they were
  // loaded would show up.
  const QByteArray shipped =
      "[Screen]\r\ndispX = 640\r\ndispY = 480\r\n[Game]\r\nBouncing = .2\r\nTimeLimit = 5\r\nFragLimit = 10\r\n"
      "SpeedLimit = 30\r\n";
  Store(shipped);
  Create();
  // The dialog was never shown, so the button is triggered directly instead of by a simulated
  // mouse click as in Save.
  Find<QPushButton>("cmdSave")->click();
  QCOMPARE(Content(), shipped);
}

void FrmMainTest::focusOrderStartsAtSave() {
  Store("[Screen]\r\ndispX = 800\r\n");
  QVERIFY(Open());
  // Focus starts on the last entry, so the first Tab must wrap round to the slider and the sixth
  // returns to the save button.
  const QList<QWidget*> order{Find<QWidget>("sldBounce"), Find<QWidget>("txtTime"), Find<QWidget>("txtFrags"),
                              Find<QWidget>("txtSpeed"), Combo(), Find<QWidget>("cmdSave")};
  QCOMPARE(QApplication::focusWidget(), order.back());
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    // Accepts focus on a child too, such as the line edit inside the editable combo box.
    QVERIFY2(focused == expected || expected->isAncestorOf(focused),
             qPrintable(focused->objectName() + QStringLiteral(" instead of ") + expected->objectName()));
  }
}

void FrmMainTest::keysMoveTheSlider() {
  Store("[Screen]\r\ndispX = 800\r\n");
  QVERIFY(Open());
  QSlider* slider = Slider();
  slider->setFocus();
  // Each step starts where the last one ended, beginning at 8, the position for a missing Bouncing
  // key: 7, 8, 3, 8, 0, 10.
  const struct {
    Qt::Key key;
    int position;
  } steps[] = {{Qt::Key_Left, 7}, {Qt::Key_Right, 8}, {Qt::Key_PageDown, 3},
               {Qt::Key_PageUp, 8}, {Qt::Key_Home, 0}, {Qt::Key_End, 10}};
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
  // If closing does not end the event loop, exit code 1 fails the comparison after five seconds
  // instead of leaving the test hanging.
  connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  giveUp.start(5000);
  // The zero timer fires only once exec is running, so the close happens inside the event loop it
  // has to end.
  QTimer::singleShot(0, form_.get(), &QWidget::close);
  QCOMPARE(QApplication::exec(), 0);
  QCOMPARE(Content(), before);  // nothing is saved on closing
}

}  // namespace zarvo::config

// Generates main with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(zarvo::config::FrmMainTest)
#include "frm_main_test.moc"
