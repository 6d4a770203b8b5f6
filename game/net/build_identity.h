// What a build is: the identity two machines compare before they play one match.
#pragma once

#include "wire.h"

#include <string>

namespace zarvo::net {

// This program's version, compiler, architecture and the commit it was built from (empty where unknown),
// each cut to what the wire carries.
BuildIdentity ThisBuild();

// Version, compiler and architecture equal; the commits too where both are known.
bool SameBuild(const BuildIdentity& a, const BuildIdentity& b);

// "zarvo 1.0, GCC 12.2.0, x86_64, commit 0123abcd4567" (no commit part where it is unknown).
std::string DescribeBuild(const BuildIdentity& b);

}  // namespace zarvo::net
