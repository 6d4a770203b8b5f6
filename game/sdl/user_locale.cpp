// The user's locale is only looked at, never installed globally, so every other number stays "C".
#include "user_locale.h"

#include <locale>
#include <stdexcept>

namespace zarvo::sdl {

char UserDecimalSeparator() {
    try {
        const std::locale user("");
        return std::use_facet<std::numpunct<char>>(user).decimal_point();
    } catch (const std::runtime_error&) {
        return '.';
    }
}

}  // namespace zarvo::sdl
