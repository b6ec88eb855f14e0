// The licence statement printed by -license and, in its first three
// paragraphs, after the banner under -v. The text is the repository's LICENSE
// file, compiled in when the build is configured.
#pragma once

#include <string_view>

namespace qor {

extern const std::string_view LICENCE_TEXT;

} // namespace qor
