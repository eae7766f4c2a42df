// Reading ZIP archives entry by entry, with the limits that keep a damaged or hostile package harmless.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/errors.h"

struct zip;
struct zip_error;
struct zip_file;
struct zip_source;

namespace engine {

// No entry of a Word package is anywhere near this big; one that inflates past it is a zip bomb.
inline constexpr std::uint64_t MAX_ENTRY_SIZE = std::uint64_t{1} << 30;
// No Word package comes near this, in its file or in all its entries unpacked; one that does is
// refused before anything of it is inflated.
inline constexpr std::uint64_t MAX_PACKAGE_SIZE = std::uint64_t{2} << 30;

// An entry's bytes compressed as a ZIP entry holds them (raw deflate), with what its header records.
struct DeflatedEntry {
    std::string data;        // the compressed bytes
    std::uint64_t size = 0;  // the bytes before compression
    std::uint32_t crc = 0;   // their CRC-32
};
// Deflates `bytes` at zlib's `level` in pieces of at most 1 MiB, on up to `threads` threads. Each piece is
// primed with the 32 KiB before it, the window a single stream would have, and all but the last end
// on a byte boundary without closing the stream, so the pieces joined are one deflate stream that
// any reader inflates back to the bytes.
DeflatedEntry deflate_entry(std::string_view bytes, int level, unsigned threads);
// The same for bytes given as consecutive pieces (as Document::serialise_pieces writes them), as if
// they were joined.
DeflatedEntry deflate_entry(std::span<const std::string_view> pieces, int level, unsigned threads);
// A source for zip_file_add that hands `entry` over as already deflated, so that libzip writes it as
// it is; `entry` must live until the archive is closed. Null when libzip has no memory for it.
zip_source* deflated_source(zip* archive, const DeflatedEntry& entry);

// A package opened for reading. Closing never writes anything; the handle is released on destruction.
class ZipReader {
public:
    // Throws PackageError when the file is missing, unreadable or not a ZIP archive.
    static ZipReader open(const std::filesystem::path& path);
    // The archive held in `bytes`, which must outlive the reader; `path` names it in messages.
    static ZipReader open_memory(std::string_view bytes, const std::filesystem::path& path);

    ZipReader(ZipReader&&) noexcept = default;
    ZipReader& operator=(ZipReader&&) noexcept = default;
    ~ZipReader();

    // Entry names in archive order, as UTF-8.
    const std::vector<std::string>& names() const { return names_; }
    std::optional<std::size_t> find(const std::string& name) const;
    // The inflated bytes of one entry; PackageError when it is damaged or inflates past MAX_ENTRY_SIZE.
    std::string read(std::size_t index) const;
    std::optional<std::string> read(const std::string& name) const;
    // The stored (still compressed) bytes, for checks that an entry passed through untouched.
    std::string read_raw(std::size_t index) const;
    // Reads one entry through without keeping it: PackageError when it is damaged (its data or its
    // CRC) or inflates past MAX_ENTRY_SIZE.
    void verify(std::size_t index) const;

    // One entry inflated from its start a piece at a time, with the checks read() makes on the way, so
    // that a reader never holds the whole of it. The archive must outlive it, and no other entry of
    // the archive may be read while it is.
    class Entry {
    public:
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;
        ~Entry();
        // Up to `size` further bytes into `buffer`; 0 once all have come. PackageError as read().
        std::size_t read(char* buffer, std::size_t size);

    private:
        friend class ZipReader;
        struct Close {
            void operator()(zip_file* file) const noexcept;
        };
        Entry(std::unique_ptr<zip_file, Close> file, std::string shown, std::string name, std::optional<std::uint64_t> size,
              bool compressed);

        std::unique_ptr<zip_file, Close> file_;
        std::string shown_;  // the package as messages name it
        std::string name_;
        std::optional<std::uint64_t> stated_;  // the size the directory states, when it states one
        bool compressed_ = false;
        std::uint64_t total_ = 0;
    };
    Entry open_entry(std::size_t index) const { return _open_entry(index, false); }

    zip* raw() const { return archive_.get(); }
    const std::filesystem::path& path() const { return path_; }

private:
    struct Discard {
        void operator()(zip* archive) const noexcept;
    };
    ZipReader(zip* archive, std::filesystem::path path);
    static ZipReader _opened(zip* archive, int code, const std::filesystem::path& path);
    std::string _read(std::size_t index, bool compressed, bool keep) const;
    Entry _open_entry(std::size_t index, bool compressed) const;

    std::unique_ptr<zip, Discard> archive_;
    std::filesystem::path path_;
    std::vector<std::string> names_;
};

// The operating system's own words for a libzip failure when it has them, else libzip's; never through
// strerror, whose buffer is shared between threads.
std::string reason_of(zip_error* error);

// Throws PackageError when nothing is at `path` or a folder is.
void refuse_missing_or_folder(const std::filesystem::path& path);

// The file name as the user should see it in a message.
std::string display_path(const std::filesystem::path& path);

}  // namespace engine
