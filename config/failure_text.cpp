// What the dialogs tell the user about a failed read or write of a file.
#include "failure_text.h"

#include <cerrno>
#include <cstring>

#include "system_charset.h"

namespace zarvo::config {

std::string FailureReason(const std::error_code& failure) {
    switch (failure.value()) {
        case EACCES:
        case EPERM: return "нет прав доступа";
        case ENOENT: return "нет такого файла или каталога";
        case EISDIR: return "это каталог";
        case ENOSPC: return "на диске не осталось места";
        case EROFS: return "файловая система только для чтения";
        case ENOTSUP: return "операция не поддерживается";
        default: return FromSystemCharset(std::strerror(failure.value()));
    }
}

}  // namespace zarvo::config
