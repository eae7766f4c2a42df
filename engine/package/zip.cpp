// Reading ZIP archives over libzip.
#include "engine/package/zip.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include <zip.h>

#include "engine/package/errors.h"

namespace engine {
namespace {

struct FileClose {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = reason_of(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

std::string reason_of(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
#ifdef _WIN32
        // libzip turns the Windows errors it knows into errno values and passes any other as
        // 10000 plus the Windows code; the system's words end with a full stop the message adds.
        const int code = zip_error_code_system(error);
        std::string text = code >= 10000 ? std::system_category().message(code - 10000)
                                         : std::generic_category().message(code);
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
        return text;
#else
        return std::system_category().message(zip_error_code_system(error));
#endif
    }
    return zip_error_strerror(error);
}

std::string display_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void ZipReader::Discard::operator()(zip* archive) const noexcept { zip_discard(archive); }

ZipReader::ZipReader(zip* archive, std::filesystem::path path) : archive_(archive), path_(std::move(path)) {}

ZipReader::~ZipReader() = default;

void refuse_missing_or_folder(const std::filesystem::path& path) {
    const std::string shown = display_path(path);
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    if (!std::filesystem::exists(status))
        throw PackageError(PackageError::Kind::missing, "The file " + shown + " doesn't exist.");
    if (std::filesystem::is_directory(status))
        throw PackageError(PackageError::Kind::unreadable, shown + " is a folder, not a Word document.");
}

ZipReader ZipReader::open(const std::filesystem::path& path) {
    refuse_missing_or_folder(path);

    int code = 0;
    // libzip takes a file name as UTF-8 on Windows and as the bytes it is elsewhere.
    zip* archive = zip_open(display_path(path).c_str(), ZIP_RDONLY, &code);
    return _opened(archive, code, path);
}

ZipReader ZipReader::open_memory(std::string_view bytes, const std::filesystem::path& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr && source != nullptr) zip_source_free(source);
    return _opened(archive, code, path);
}

ZipReader ZipReader::_opened(zip* archive, int code, const std::filesystem::path& path) {
    const std::string shown = display_path(path);
    if (archive == nullptr) {
        const int system_code = errno;
        switch (code) {
            case ZIP_ER_NOENT:
                throw PackageError(PackageError::Kind::missing, "The file " + shown + " doesn't exist.");
            case ZIP_ER_NOZIP:
                throw PackageError(PackageError::Kind::not_zip,
                                   shown + " is not a Word document: it isn't a ZIP archive.");
            case ZIP_ER_INCONS:
            case ZIP_ER_CRC:
                throw PackageError(PackageError::Kind::damaged,
                                   shown + " is damaged: the archive is truncated or inconsistent.");
            case ZIP_ER_OPEN:
            case ZIP_ER_READ:
            case ZIP_ER_SEEK:
                throw PackageError(PackageError::Kind::unreadable, "The file " + shown + " can't be read: " +
                                                                       std::system_category().message(system_code) + ".");
            default:
                throw PackageError(PackageError::Kind::unreadable,
                                   "The file " + shown + " can't be read: " + error_text(code) + ".");
        }
    }
    ZipReader reader(archive, path);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    reader.names_.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string_view> seen;
    std::uint64_t content = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
            throw PackageError(PackageError::Kind::damaged, shown + " is damaged: an entry has no readable name.");
        // A name listed twice leaves open which entry is meant, and no result could hold both.
        if (!seen.insert(stat.name).second)
            throw PackageError(PackageError::Kind::damaged,
                               shown + " is damaged: it holds two entries named " + stat.name + ".");
        // What all entries unpack to is bounded before any is read; each read keeps to its entry's size.
        if ((stat.valid & ZIP_STAT_SIZE) != 0) content += std::min<std::uint64_t>(stat.size, MAX_PACKAGE_SIZE + 1);
        if (content > MAX_PACKAGE_SIZE)
            throw PackageError(PackageError::Kind::too_large,
                               shown + " can't be read: its entries unpack to more than 2 GiB, which no Word "
                                       "document needs.");
        reader.names_.emplace_back(stat.name);
    }
    return reader;
}

std::optional<std::size_t> ZipReader::find(const std::string& name) const {
    // Names are compared exactly as stored; a package may in theory list a name twice, the first wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return i;
    return std::nullopt;
}

std::string ZipReader::read(std::size_t index) const { return _read(index, false, true); }

std::optional<std::string> ZipReader::read(const std::string& name) const {
    const std::optional<std::size_t> index = find(name);
    if (!index) return std::nullopt;
    return _read(*index, false, true);
}

std::string ZipReader::read_raw(std::size_t index) const { return _read(index, true, true); }

void ZipReader::verify(std::size_t index) const { _read(index, false, false); }

std::string ZipReader::_read(std::size_t index, bool compressed, bool keep) const {
    const std::string shown = display_path(path_);
    const std::string& name = names_.at(index);
    auto damaged = [&](const std::string& why) {
        return PackageError(PackageError::Kind::damaged,
                            shown + " is damaged: its entry " + name + " can't be read (" + why + ").");
    };
    zip_stat_t stat;
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) throw damaged(reason_of(zip_get_error(archive_.get())));
    std::unique_ptr<zip_file_t, FileClose> file(
        zip_fopen_index(archive_.get(), index, compressed ? ZIP_FL_COMPRESSED : 0));
    if (file == nullptr) throw damaged(reason_of(zip_get_error(archive_.get())));

    // The declared size is only a hint: a hostile archive may understate it, so the limit is enforced
    // on what actually comes out.
    // libzip checks the entry's CRC once all of it has come out, so a damaged entry fails here even
    // when it is only verified.
    std::string bytes;
    if (keep && (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size <= MAX_ENTRY_SIZE && !compressed)
        bytes.reserve(static_cast<std::size_t>(stat.size));
    std::uint64_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0) throw damaged(reason_of(zip_file_get_error(file.get())));
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        if (!compressed && (stat.valid & ZIP_STAT_SIZE) != 0 && total > stat.size)
            throw damaged("it unpacks to more than its stated size");
        if (total > MAX_ENTRY_SIZE)
            throw PackageError(PackageError::Kind::too_large,
                               shown + " can't be read: its entry " + name +
                                   " unpacks to more than 1 GiB, which no Word document needs.");
        if (keep) bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace engine
