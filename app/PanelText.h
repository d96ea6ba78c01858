#pragma once
// Texts of the run status panels: a label followed by a value that may be a long path, which
// is shortened in the middle so that the whole text fits the panel.

#include <QString>
#include <string>

class QFontMetrics;
class QLabel;

namespace marl {

// `text` shortened in the middle with "..." so that its drawn width is at most `maxWidth`
// pixels; unchanged when it fits, "..." alone when nothing more fits. Both ends keep as many
// characters as fit, and a character outside the Basic Multilingual Plane is never cut in half.
QString ShortenMiddle(const QFontMetrics& metrics, const QString& text, int maxWidth);

// `label` followed by `path` (UTF-8 bytes) shortened so that the text fits the panel's width
// less 40 pixels.
QString FitPathInPanel(const QLabel& panel, const std::string& label, const std::string& path);

}  // namespace marl
