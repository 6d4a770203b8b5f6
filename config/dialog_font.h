// The Tahoma face of the dialog's captions, taken from the free copy that Wine ships.
#pragma once

#include <QFont>
#include <QString>

namespace zarvo::config {

// "Tahoma" when it could be loaded or is installed, otherwise "DejaVu Sans" (whose bold is a real face).
QString TahomaFamily();

// Tahoma 8.25 pt, the size of every caption of the dialog; bold ones are emboldened regular outlines.
QFont CaptionFont(bool bold);

}  // namespace zarvo::config
