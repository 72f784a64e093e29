#ifndef TARVANE_PROGRAMS_TARVANE_ASSETS_FRAGMENTSUMMARY_H
#define TARVANE_PROGRAMS_TARVANE_ASSETS_FRAGMENTSUMMARY_H

#include <QString>

class WLDFragment;

// A short, one-line account of a typed fragment's decoded content, for
// "tarvane-assets wld --fragments"; empty when there is nothing to say.
QString fragmentSummary(const WLDFragment *fragment);

#endif
