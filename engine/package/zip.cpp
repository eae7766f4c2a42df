// Reading ZIP archives over libzip.
#include "engine/package/zip.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <zip.h>
#include <zlib.h>

#include "engine/package/errors.h"

namespace engine {
namespace {

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = reason_of(&error);
    zip_error_fini(&error);
    return text;
}

constexpr std::size_t DEFLATE_PIECE = std::size_t{1} << 20;
constexpr std::size_t DEFLATE_WINDOW = std::size_t{1} << 15;

struct DeflateEnd {
    void operator()(z_stream* stream) const noexcept { deflateEnd(stream); }
};

// One piece of a parallel deflate, primed with `window` (the bytes just before it, at most 32 KiB) and
// ended with a sync flush or, for the last piece, the stream's end.
std::string deflate_piece(std::string_view input, std::string_view window, bool last, int level) {
    z_stream stream{};
    // Raw deflate (negative window bits), as ZIP entries hold it; zlib's default memory level.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, DeflateEnd> owned(&stream);
    if (!window.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(window.data()), static_cast<uInt>(window.size())) != Z_OK)
        throw std::bad_alloc();
    // Room for text compressed as Word's parts usually are, grown when that is not enough; what is
    // kept is cut to size, as every piece lives until all of them are joined.
    std::string out(input.size() / 4 + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) throw std::bad_alloc();
        // Done when the stream has ended, or, for a sync flush, when all is in and room was left over.
        if (status == Z_STREAM_END || (!last && stream.avail_in == 0 && stream.avail_out > 0)) break;
        if (stream.avail_out == 0) out.resize(out.size() * 2);
    }
    out.resize(stream.total_out);
    out.shrink_to_fit();
    return out;
}

// What libzip asks of a source holding an already deflated entry.
struct DeflatedSource {
    const DeflatedEntry* entry;
    std::size_t offset = 0;
    zip_error_t error;
};

zip_int64_t deflated_callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<DeflatedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            source->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::size_t count =
                std::min(static_cast<std::size_t>(length), source->entry->data.size() - source->offset);
            std::memcpy(data, source->entry->data.data() + source->offset, count);
            source->offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                          ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
            stat->size = source->entry->size;
            stat->comp_size = source->entry->data.size();
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = source->entry->crc;
            stat->encryption_method = ZIP_EM_NONE;
            stat->mtime = std::time(nullptr);  // as libzip's own buffers give it
            return static_cast<zip_int64_t>(sizeof *stat);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&source->error);
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// The sentence for an entry that cannot be read whole, with the cause in brackets.
PackageError damaged_entry(const std::string& shown, const std::string& name, const std::string& why) {
    return PackageError(PackageError::Kind::damaged, shown + " is damaged: its entry " + name + " can't be read (" + why + ").");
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

ZipReader::Entry ZipReader::_open_entry(std::size_t index, bool compressed) const {
    const std::string shown = display_path(path_);
    const std::string& name = names_.at(index);
    zip_stat_t stat;
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0)
        throw damaged_entry(shown, name, reason_of(zip_get_error(archive_.get())));
    std::unique_ptr<zip_file_t, Entry::Close> file(zip_fopen_index(archive_.get(), index, compressed ? ZIP_FL_COMPRESSED : 0));
    if (file == nullptr) throw damaged_entry(shown, name, reason_of(zip_get_error(archive_.get())));
    std::optional<std::uint64_t> stated;
    if ((stat.valid & ZIP_STAT_SIZE) != 0) stated = stat.size;
    return Entry(std::move(file), shown, name, stated, compressed);
}

void ZipReader::Entry::Close::operator()(zip_file* file) const noexcept { zip_fclose(file); }

ZipReader::Entry::Entry(std::unique_ptr<zip_file, Close> file, std::string shown, std::string name,
                        std::optional<std::uint64_t> size, bool compressed)
    : file_(std::move(file)), shown_(std::move(shown)), name_(std::move(name)), stated_(size), compressed_(compressed) {}

ZipReader::Entry::~Entry() = default;

std::size_t ZipReader::Entry::read(char* buffer, std::size_t size) {
    // The declared size is only a hint: a hostile archive may understate it, so the limit is enforced
    // on what actually comes out. libzip checks the entry's CRC once all of it has come out, so a
    // damaged entry fails here even when it is only verified.
    const zip_int64_t got = zip_fread(file_.get(), buffer, size);
    if (got < 0) throw damaged_entry(shown_, name_, reason_of(zip_file_get_error(file_.get())));
    total_ += static_cast<std::uint64_t>(got);
    if (!compressed_ && stated_ && total_ > *stated_) throw damaged_entry(shown_, name_, "it unpacks to more than its stated size");
    if (total_ > MAX_ENTRY_SIZE)
        throw PackageError(PackageError::Kind::too_large, shown_ + " can't be read: its entry " + name_ +
                                                              " unpacks to more than 1 GiB, which no Word document needs.");
    return static_cast<std::size_t>(got);
}

std::string ZipReader::_read(std::size_t index, bool compressed, bool keep) const {
    Entry entry = _open_entry(index, compressed);
    std::string bytes;
    if (keep && entry.stated_ && *entry.stated_ <= MAX_ENTRY_SIZE && !compressed)
        bytes.reserve(static_cast<std::size_t>(*entry.stated_));
    char buffer[1 << 16];
    while (const std::size_t got = entry.read(buffer, sizeof buffer))
        if (keep) bytes.append(buffer, got);
    return bytes;
}

DeflatedEntry deflate_entry(std::span<const std::string_view> bytes, int level, unsigned threads) {
    // The pieces deflated one by one: the given pieces, those over 1 MiB cut, none empty but one.
    std::vector<std::string_view> pieces;
    for (std::string_view piece : bytes)
        for (std::size_t from = 0; from < piece.size(); from += DEFLATE_PIECE) pieces.push_back(piece.substr(from, DEFLATE_PIECE));
    if (pieces.empty()) pieces.emplace_back();
    // The window each piece is primed with: the last 32 KiB before it, gathered across short pieces.
    std::vector<std::string> windows(pieces.size());
    for (std::size_t piece = 1; piece < pieces.size(); ++piece) {
        std::string& window = windows[piece];
        for (std::size_t before = piece; before-- > 0 && window.size() < DEFLATE_WINDOW;) {
            const std::string_view source = pieces[before];
            const std::size_t take = std::min(source.size(), DEFLATE_WINDOW - window.size());
            window.insert(0, source.substr(source.size() - take));
        }
    }
    std::vector<std::string> deflated(pieces.size());
    std::vector<uLong> crcs(pieces.size(), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t piece; !failed && (piece = next++) < pieces.size();) {
            try {
                deflated[piece] = deflate_piece(pieces[piece], windows[piece], piece + 1 == pieces.size(), level);
                crcs[piece] = crc32(0L, reinterpret_cast<const Bytef*>(pieces[piece].data()),
                                    static_cast<uInt>(pieces[piece].size()));
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), pieces.size()) - 1;
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running, and this one, do the rest
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);

    DeflatedEntry entry;
    std::size_t total = 0;
    for (const std::string& piece : deflated) total += piece.size();
    entry.data.reserve(total);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        entry.data += deflated[piece];
        entry.size += pieces[piece].size();
        crc = crc32_combine(crc, crcs[piece], static_cast<z_off_t>(pieces[piece].size()));
    }
    entry.crc = static_cast<std::uint32_t>(crc);
    return entry;
}

DeflatedEntry deflate_entry(std::string_view bytes, int level, unsigned threads) {
    const std::string_view whole[] = {bytes};
    return deflate_entry(whole, level, threads);
}

zip_source* deflated_source(zip* archive, const DeflatedEntry& entry) {
    auto* state = new (std::nothrow) DeflatedSource{&entry, 0, {}};
    if (state == nullptr) return nullptr;
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(archive, deflated_callback, state);
    if (source == nullptr) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

}  // namespace engine
