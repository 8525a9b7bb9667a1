#include "2mapLib/T2GridNumbering.h"

// Kept out of line, so that the inline Sigma of the inner darts needs few registers.
INDEX T2GridNumbering::SigmaNearTheBorder(INDEX d) const { return SigmaOf(Decode(d)); }
