// customFitterBody: the right-hand side of a fit formula written as "name = expression", as the
// fit dialogs show a model after "y = ". Unlike the fitter's own bodyOf, a formula without such a
// plain left side is shown exactly as stored, untrimmed.
#pragma once

#include <QString>

namespace lumetrax {

// The text after the first "=" with blanks (spaces, tabs, Unicode space separators; not line
// breaks) removed from both ends, when the text before it, trimmed of blanks, is not empty and
// holds only letters, digits and "_" in the Unicode sense. Otherwise the whole formula unchanged.
QString customFitterBody(const QString& formula);

}  // namespace lumetrax
