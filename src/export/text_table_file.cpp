#include "export/text_table_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrx {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

bool needsQuotes(std::string_view text) { return text.find_first_of(";\"\r\n") != std::string_view::npos; }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool isCsvPath(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() < 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'c' && lower(ext[2]) == 's' && lower(ext[3]) == 'v';
}

bool StdoutSink::Write(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

void TextTableWriter::AddField(std::string_view text) {
    if (csv_) {
        if (fieldCount_ != 0) buffer_ += ';';
        if (needsQuotes(text)) {
            buffer_ += '"';
            for (char c : text) {
                if (c == '"') buffer_ += '"';
                buffer_ += c;
            }
            buffer_ += '"';
        } else {
            buffer_ += text;
        }
    } else {
        const std::size_t length = characterCount(text);
        if (length < std::size_t(kTextFieldWidth)) buffer_.append(std::size_t(kTextFieldWidth) - length, ' ');
        buffer_ += text;
    }
    ++fieldCount_;
}

void TextTableWriter::EndLine() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushSize) Flush();
}

bool TextTableWriter::Flush() {
    if (!buffer_.empty() && !failed_) failed_ = !sink_.Write(buffer_);
    buffer_.clear();
    return !failed_;
}

CTextTableFile::~CTextTableFile() { Abandon(); }

bool CTextTableFile::Create(const std::string& path) {
    Abandon();
    path_ = path;
    csv_ = isCsvPath(path);
    failed_ = false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    temp_ = path + ".tmp-XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        temp_.clear();
        return false;
    }
    // mkstemp creates 0600; the export gets the usual permissions, or those of the file it replaces.
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) {
        Abandon();
        return false;
    }
    return true;
}

bool CTextTableFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    failed_ = !writeAll(fd_, bytes);
    return !failed_;
}

bool CTextTableFile::Close() {
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    const int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void CTextTableFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace vrx
