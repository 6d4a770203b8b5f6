// Captions that fit their controls whatever face stands in for Tahoma: measured with the font in use and
// set smaller until they fit.
#pragma once

class QAbstractButton;
class QLabel;
class QWidget;

namespace zarvo::config {

// Every label, button and check box below root whose text is wider than its room (or, for a wrapping label,
// taller) gets a smaller font, down to 6 pt; a text that does not fit even then is cut with "…" and shown
// whole in the tooltip.
void FitTexts(QWidget* root);

// The same for one label or button, after its text changed.
void FitLabel(QLabel* label);
void FitButton(QAbstractButton* button);

}  // namespace zarvo::config
