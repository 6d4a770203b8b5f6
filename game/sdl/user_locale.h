// What the user's locale says about numbers, read without changing the program's own C locale.
#pragma once

namespace zarvo::sdl {

// The decimal separator of the user's locale; '.' when the locale cannot be read.
char UserDecimalSeparator();

}  // namespace zarvo::sdl
