// The identity of this build, from the compiler's own macros and the commit recorded at build time.
#include "build_identity.h"

#include "build_commit.h"

#include <algorithm>

namespace zarvo::net {

namespace {

#define ZARVO_TEXT2(x) #x
// The extra level expands the argument before # quotes it; ZARVO_TEXT2(__GNUC__) alone would give
// the text "__GNUC__", not the number.
#define ZARVO_TEXT(x) ZARVO_TEXT2(x)

// Clang is tested first because it defines __GNUC__ as well and would otherwise be named GCC.
std::string CompilerName() {
#if defined(__clang__)
    return "Clang " ZARVO_TEXT(__clang_major__) "." ZARVO_TEXT(__clang_minor__) "." ZARVO_TEXT(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC " ZARVO_TEXT(__GNUC__) "." ZARVO_TEXT(__GNUC_MINOR__) "." ZARVO_TEXT(__GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

std::string ArchitectureName() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown architecture";
#endif
}

std::string WireText(std::string s) {
    for (char& c : s)
        if (c < 0x20 || c > 0x7e) c = '?';
    if (s.size() > MaxIdentityText) s.resize(MaxIdentityText);
    return s;
}

}  // namespace

BuildIdentity ThisBuild() {
    BuildIdentity b;
    b.version = WireText(ZARVO_VERSION);
    b.compiler = WireText(CompilerName());
    b.architecture = WireText(ArchitectureName());
    b.commit = WireText(ZARVO_COMMIT);
    return b;
}

// An empty commit matches any other, so this is no true equality: "abc" matches "" and "" matches
// "def", yet "abc" doesn't match "def".
bool SameBuild(const BuildIdentity& a, const BuildIdentity& b) {
    if (a.version != b.version || a.compiler != b.compiler || a.architecture != b.architecture) return false;
    return a.commit.empty() || b.commit.empty() || a.commit == b.commit;
}

std::string DescribeBuild(const BuildIdentity& b) {
    std::string text = "zarvo " + b.version + ", " + b.compiler + ", " + b.architecture;
    if (!b.commit.empty()) text += ", commit " + b.commit;
    return text;
}

}  // namespace zarvo::net
