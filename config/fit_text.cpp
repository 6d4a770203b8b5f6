// Captions that fit their controls whatever face stands in for Tahoma.
#include "fit_text.h"

#include <functional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace zarvo::config {
namespace {

constexpr qreal Smallest = 6.0;
constexpr qreal Step = 0.25;

// The room a button's text has: its width less the style's margins, and the box of a check box.
qreal TextRoom(const QAbstractButton& button) {
    const QStyle* style = button.style();
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        return button.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button) - 2;
    }
    return button.width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) - 4;
}

bool LabelFits(const QLabel& label, const QFont& font) {
    const QFontMetricsF metrics(font);
    const QRectF room = label.contentsRect();
    if (!label.wordWrap()) return metrics.horizontalAdvance(label.text()) <= room.width();
    const QRectF needed = metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label.text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The largest size, from the widget's own down, at which fits holds; the smallest when none does.
bool Shrink(QWidget& widget, const std::function<bool(const QFont&)>& fits) {
    QFont font = widget.font();
    if (fits(font)) return true;
    while (font.pointSizeF() - Step >= Smallest) {
        font.setPointSizeF(font.pointSizeF() - Step);
        if (fits(font)) {
            widget.setFont(font);
            return true;
        }
    }
    widget.setFont(font);
    return false;
}

}  // namespace

void FitButton(QAbstractButton* button) {
    if (button->text().isEmpty()) return;
    const qreal room = TextRoom(*button);
    const QString whole = button->text();
    if (Shrink(*button, [&](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(whole) <= room; }))
        return;
    button->setToolTip(whole);
    button->setText(QFontMetricsF(button->font()).elidedText(whole, Qt::ElideRight, room));
}

void FitLabel(QLabel* label) {
    if (label->text().isEmpty()) return;
    if (Shrink(*label, [&](const QFont& font) { return LabelFits(*label, font); })) return;
    const QString whole = label->text();
    label->setToolTip(whole);
    const QFontMetricsF metrics(label->font());
    const qreal room = label->contentsRect().width();
    if (!label->wordWrap()) {
        label->setText(metrics.elidedText(whole, Qt::ElideRight, room));
        return;
    }
    // As many lines as the label holds, the last one cut.
    QString text = whole;
    while (text.size() > 1 && !LabelFits(*label, label->font())) {
        text.chop(1);
        label->setText(text + QStringLiteral("…"));
    }
}

void FitTexts(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) FitLabel(label);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) FitButton(button);
}

}  // namespace zarvo::config
