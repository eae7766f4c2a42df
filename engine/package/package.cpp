// Loading the story parts of a package and saving a result package.
#include "engine/package/package.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <span>
#include <system_error>
#include <thread>

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <zip.h>

#include "engine/package/errors.h"
#include "engine/package/package_internal.h"
#include "engine/package/platform.h"
#include "engine/package/zip.h"

#ifdef _WIN32
#include <process.h>
#define CORVALEN_GETPID _getpid
#else
#include <unistd.h>
#define CORVALEN_GETPID getpid
#endif

namespace engine {
namespace {

// zlib's usual level, as Word's own packages use: libzip takes 0 to mean the slowest, level 9.
constexpr zip_uint32_t DEFLATE_LEVEL = 6;
// Threads that deflate a result's large parts, at most: the gain flattens out beyond.
constexpr unsigned MAX_DEFLATE_THREADS = 8;

constexpr const char* KIND_WORDS[] = {"document", "header", "footer", "footnotes", "endnotes"};

int pool_order(std::string_view pool) {
    for (int i = 0; i < static_cast<int>(std::size(POOLS)); ++i)
        if (pool == POOLS[i].name) return i;
    return static_cast<int>(std::size(POOLS));
}

// Story part numbers compare as whole numbers of any size: shorter digit strings are smaller once
// leading zeros are gone.
struct PartKey {
    int pool;
    std::string number;  // ASCII digits, no leading zeros; empty for 0

    friend bool operator<(const PartKey& a, const PartKey& b) {
        if (a.pool != b.pool) return a.pool < b.pool;
        if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
        return a.number < b.number;
    }
};

// Reads the run of decimal digits (any script's, as a regular expression's \d does) that makes up
// all of `text`; no value when something else is there.
std::optional<std::string> decimal_digits(std::string_view text) {
    std::string digits;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
        const int value = u_charDigitValue(c);
        if (digits.empty() && value == 0) continue;
        digits += static_cast<char>('0' + value);
    }
    return digits;
}

PackageError too_large(const std::string& shown) {
    return PackageError(PackageError::Kind::too_large,
                        shown + " can't be read: it holds more than 2 GiB, which no Word document needs.");
}

// libzip's failures that come from reading a source archive rather than from writing the new one.
bool input_side(int code) {
    return code == ZIP_ER_CRC || code == ZIP_ER_INCONS || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPNOTSUPP ||
           code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_EOF || code == ZIP_ER_COMPRESSED_DATA;
}

bool is_xml_entry(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

// Every entry that a result takes over as stored is read through first, so that a damaged one stops
// the save before anything is written: its CRC is checked, and an XML part must parse, for Word
// refuses a package with one that does not.
void _check_passed_through(const Package& main, const PartsMap& parts, const ExtraMap& extra) {
    const ZipReader& archive = main.archive();
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        const std::string& entry = archive.names()[i];
        if (parts.contains(entry) || extra.contains(entry)) continue;
        if (is_xml_entry(entry)) {
            Document::parse(archive.read(i), entry + " in " + display_path(main.path()));
        } else {
            archive.verify(i);
        }
    }
}

struct ZipWriterDiscard {
    void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};

// Removes the temporary file on every way out but success.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (armed_) _remove_quietly(path_);
    }
    const std::filesystem::path& path() const { return path_; }
    void keep() { armed_ = false; }

private:
    std::filesystem::path path_;
    bool armed_ = true;
};

}  // namespace

std::string_view pool_label(std::string_view pool) {
    for (const Pool& entry : POOLS)
        if (pool == entry.name) return entry.label;
    return {};
}

std::optional<StoryPart> story_part(std::string_view entry_name) {
    constexpr std::string_view FOLDER = "word/";
    constexpr std::string_view SUFFIX = ".xml";
    if (!entry_name.starts_with(FOLDER) || !entry_name.ends_with(SUFFIX)) return std::nullopt;
    std::string_view middle = entry_name.substr(FOLDER.size(), entry_name.size() - FOLDER.size() - SUFFIX.size());
    for (const char* kind : KIND_WORDS) {
        if (!middle.starts_with(kind)) continue;
        const std::optional<std::string> digits = decimal_digits(middle.substr(std::strlen(kind)));
        if (!digits) continue;
        StoryPart part;
        part.pool = std::strcmp(kind, "document") == 0 ? "body" : kind;
        part.number = *digits;
        return part;
    }
    return std::nullopt;
}

std::vector<std::size_t> story_entries(const ZipReader& archive) {
    struct Selected {
        PartKey key;
        std::size_t index;
    };
    std::vector<Selected> selected;
    for (std::size_t i = 0; i < archive.names().size(); ++i) {
        const std::optional<StoryPart> part = story_part(archive.names()[i]);
        if (!part) continue;
        selected.push_back({{pool_order(part->pool), part->number}, i});
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const Selected& a, const Selected& b) { return a.key < b.key; });
    std::vector<std::size_t> entries;
    entries.reserve(selected.size());
    for (const Selected& entry : selected) entries.push_back(entry.index);
    return entries;
}

Package::Package(std::unique_ptr<const std::string> bytes, ZipReader archive)
    : bytes_(std::move(bytes)), archive_(std::move(archive)) {}

Package Package::open(const std::filesystem::path& path) {
    refuse_missing_or_folder(path);
    const std::string shown = display_path(path);
    auto unreadable = [&](int code) {
        const std::string why = code != 0 ? std::system_category().message(code) : "reading it failed";
        return PackageError(PackageError::Kind::unreadable, "The file " + shown + " can't be read: " + why + ".");
    };

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw unreadable(errno);
    // The size is taken from the open file, which a rename over the path no longer changes.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw unreadable(errno);
    if (static_cast<std::uint64_t>(size) > MAX_PACKAGE_SIZE) throw too_large(shown);
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    errno = 0;
    if (!in.read(bytes.data(), size)) throw unreadable(errno);
    return from_bytes(std::move(bytes), path);
}

Package Package::from_bytes(std::string bytes, const std::filesystem::path& path) {
    auto owned = std::make_unique<const std::string>(std::move(bytes));
    ZipReader archive = ZipReader::open_memory(*owned, path);
    return Package(std::move(owned), std::move(archive));
}

PartsMap load_parts(const Package& package) { return load_parts(package, {}); }

PartsMap load_parts(const Package& package, const std::function<void(const std::string& part, Element finished)>& finished) {
    PartsMap parts;
    const std::string shown = display_path(package.path());
    for (const std::size_t index : story_entries(package.archive())) {
        const std::string& name = package.names()[index];
        std::function<void(Element)> hook;
        if (finished) hook = [&finished, &name](Element element) { finished(name, element); };
        // Parsed as it is inflated: neither the inflated part nor a copy of it is ever held whole.
        ZipReader::Entry entry = package.archive().open_entry(index);
        const auto read = [&entry](char* buffer, std::size_t size) { return entry.read(buffer, size); };
        try {
            parts.set(name, Document::parse_streamed(read, name + " in " + shown, hook));
        } catch (const XmlError&) {
            // Damage that breaks the XML stops the parse before the CRC is reached: the rest is read
            // through, so that a damaged entry is told as damaged, as when it was read whole first.
            char rest[1 << 16];
            while (entry.read(rest, sizeof rest) > 0) {
            }
            throw;
        }
    }
    return parts;
}

PartsMap load_parts(const std::filesystem::path& path) { return load_parts(Package::open(path)); }

std::vector<Element> containers(const PartsMap& parts, std::string_view pool) {
    std::vector<Element> out;
    for (const auto& [name, document] : parts) {
        const std::optional<StoryPart> part = story_part(name);
        if (!part || part->pool != pool) continue;
        if (pool == "body") {
            if (Element body = document.root().child(w("body"))) out.push_back(body);
        } else {
            out.push_back(document.root());
        }
    }
    return out;
}

std::optional<Document> read_part(const Package& package, const std::string& entry_name) {
    std::optional<std::string> bytes = package.archive().read(entry_name);
    if (!bytes) return std::nullopt;
    return Document::parse(*bytes, entry_name + " in " + display_path(package.path()));
}

std::optional<std::string> read_entry(const Package& package, const std::string& entry_name) {
    return package.archive().read(entry_name);
}

std::vector<std::string> entry_names(const Package& package) { return package.names(); }

std::optional<Document> current_part(const Package& main, const ExtraMap& extra, const std::string& entry_name) {
    if (const std::string* bytes = extra.find(entry_name)) return Document::parse(*bytes, entry_name);
    return read_part(main, entry_name);
}

std::optional<Document> read_styles(const Package& package) { return read_part(package, "word/styles.xml"); }

std::optional<Document> read_numbering(const Package& package) { return read_part(package, "word/numbering.xml"); }

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
        const bool equivalent = std::filesystem::equivalent(a, b, error);
        if (!error) return equivalent;
    }
    const std::filesystem::path left = std::filesystem::weakly_canonical(absolute_normal(a), error);
    const std::filesystem::path right = std::filesystem::weakly_canonical(absolute_normal(b), error);
    return left.lexically_normal() == right.lexically_normal();
}

void _remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void save_document(const Package& main, const std::filesystem::path& out_path, const PartsMap& main_parts,
                   const ExtraMap& extra) {
    try {
        write_package(main, out_path, main_parts, extra);
    } catch (const WriteFailure& failure) {
        switch (failure.stage) {
            case WriteFailure::Stage::write:
                throw SaveError("The result couldn't be saved in " + failure.folder + ": " + failure.reason +
                                ". Check the folder exists and that you can save files there.");
            case WriteFailure::Stage::replace:
                throw SaveError("The result couldn't be saved as " + failure.name +
                                ", because a file with that name is open in another program (usually Word). Close "
                                "it there and run the transfer again, or choose a different name. The existing file "
                                "hasn't been changed.");
        }
        throw;
    }
}

void write_package(const Package& main_package, const std::filesystem::path& out_path, const PartsMap& main_parts,
                   const ExtraMap& extra) {
    const std::filesystem::path target = absolute_normal(out_path);
    const std::filesystem::path folder = target.parent_path();
    const std::string name = display_path(target.filename());
    const std::string shown_folder = display_path(folder);
    auto os_failure = [&](const std::string& reason) {
        return WriteFailure(WriteFailure::Stage::write, shown_folder, name, reason);
    };

    const ZipReader& main = main_package.archive();
    const std::filesystem::path& main_path = main_package.path();
    _check_passed_through(main_package, main_parts, extra);

    // Unique per call, not only per process: two saves into one folder at once must not share a file.
    static std::atomic<unsigned long long> saves{0};
    TemporaryFile temporary(folder / ("~zl_" + std::to_string(CORVALEN_GETPID()) + "_" + std::to_string(++saves) +
                                      "_" + name));

    int code = 0;
    // libzip takes the name in UTF-8 on Windows, as display_path gives it.
    std::unique_ptr<zip_t, ZipWriterDiscard> out(
        zip_open(display_path(temporary.path()).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (out == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = reason_of(&error);
        zip_error_fini(&error);
        throw os_failure(reason);
    }
    // libzip reads the main package's entries only while closing; a failure of theirs is the input's.
    auto fail = [&]() {
        zip_error_t* error = zip_get_error(out.get());
        if (input_side(zip_error_code_zip(error)))
            throw PackageError(PackageError::Kind::damaged,
                               display_path(main_path) + " is damaged: " + reason_of(error) + ".");
        throw os_failure(reason_of(error));
    };

    // libzip reads every source when the archive is closed, so the bytes must live until then. A story
    // part stored uncompressed goes in as the pieces it was written in, never as one block of its whole
    // size; whatever is deflated is deflated here, its pieces on several threads, and handed to libzip
    // as it is, so only the compressed bytes wait for the close.
    std::deque<std::vector<std::string>> contents;
    std::deque<DeflatedEntry> deflated;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_DEFLATE_THREADS);
    auto deflated_of = [&](std::span<const std::string_view> pieces) {
        deflated.push_back(deflate_entry(pieces, static_cast<int>(DEFLATE_LEVEL), threads));
        return deflated_source(out.get(), deflated.back());
    };
    std::vector<std::string> written;
    for (std::size_t i = 0; i < main.names().size(); ++i) {
        const std::string& entry = main.names()[i];
        zip_stat_t stat;
        if (zip_stat_index(main.raw(), i, 0, &stat) != 0)
            throw PackageError(PackageError::Kind::damaged, display_path(main_path) + " is damaged: its entry " +
                                                                entry + " can't be read.");
        // An entry the main package stores uncompressed is written so again.
        const bool stored = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method == ZIP_CM_STORE;
        zip_source_t* source = nullptr;
        if (const Document* tree = main_parts.find(entry)) {
            std::vector<std::string> pieces = tree->serialise_pieces();
            if (stored) {
                std::vector<zip_buffer_fragment_t> fragments;
                for (std::string& piece : contents.emplace_back(std::move(pieces)))
                    fragments.push_back({reinterpret_cast<zip_uint8_t*>(piece.data()), piece.size()});
                source = zip_source_buffer_fragment(out.get(), fragments.data(), fragments.size(), 0);
            } else {
                const std::vector<std::string_view> views(pieces.begin(), pieces.end());
                source = deflated_of(views);
            }
        } else if (const std::string* replacement = extra.find(entry)) {
            const std::string_view whole[] = {*replacement};
            source = stored ? zip_source_buffer(out.get(), replacement->data(), replacement->size(), 0) : deflated_of(whole);
        } else {
            // Passed through as stored: not inflated, not recompressed.
            source = zip_source_zip(out.get(), main.raw(), i, 0, 0, -1);
        }
        if (source == nullptr) fail();
        const zip_int64_t index = zip_file_add(out.get(), entry.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // The main package's entry header: timestamp, method, attributes, comment.
        if ((stat.valid & ZIP_STAT_MTIME) != 0 && zip_file_set_mtime(out.get(), at, stat.mtime, 0) != 0) fail();
        // Also for entries passed through: a stored entry would otherwise be deflated on the way.
        if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
            (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE) &&
            zip_set_file_compression(out.get(), at, stat.comp_method, DEFLATE_LEVEL) != 0)
            fail();
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(main.raw(), i, 0, &opsys, &attributes) == 0 &&
            zip_file_set_external_attributes(out.get(), at, 0, opsys, attributes) != 0)
            fail();
        zip_uint32_t comment_length = 0;
        const char* comment = zip_file_get_comment(main.raw(), i, &comment_length, ZIP_FL_ENC_RAW);
        if (comment != nullptr && comment_length > 0 &&
            zip_file_set_comment(out.get(), at, comment, static_cast<zip_uint16_t>(comment_length), 0) != 0)
            fail();
        written.push_back(entry);
    }
    for (const auto& [entry, bytes] : extra) {
        if (std::find(written.begin(), written.end(), entry) != written.end()) continue;
        const std::string_view whole[] = {bytes};
        zip_source_t* source = deflated_of(whole);
        if (source == nullptr) fail();
        const zip_int64_t index = zip_file_add(out.get(), entry.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        if (zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, DEFLATE_LEVEL) != 0)
            fail();
        written.push_back(entry);
    }
    if (zip_close(out.get()) != 0) fail();
    out.release();  // closed: nothing left to discard

    const std::error_code rename_error = replace_file(temporary.path(), target);
    if (rename_error) throw WriteFailure(WriteFailure::Stage::replace, shown_folder, name, rename_error.message());
    temporary.keep();
}

}  // namespace engine
