// The vocabulary words of the records.
#include "engine/package/records.h"

namespace engine {

// Maps the kinds and statuses of change records to their fixed words through one switch per
// enumeration. The words use hyphens where the enumerators use underscores, as in new_para and
// "new-para".
std::string_view kind_word(Kind kind) {
    switch (kind) {
        case Kind::ins: return "ins";
        case Kind::del: return "del";
        case Kind::format: return "format";
        case Kind::note: return "note";
        case Kind::skipped: return "skipped";
        case Kind::new_para: return "new-para";
        case Kind::pformat: return "pformat";
        case Kind::para_join: return "para-join";
        case Kind::para_split: return "para-split";
        case Kind::new_row: return "new-row";
        case Kind::del_row: return "del-row";
        case Kind::new_table: return "new-table";
        case Kind::comment: return "comment";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator has no case.
    return "";
}

std::string_view status_word(Status status) {
    switch (status) {
        case Status::pending: return "pending";
        case Status::applied: return "applied";
        case Status::review: return "review";
        case Status::already: return "already";
        case Status::not_transferred: return "not-transferred";
        case Status::skipped: return "skipped";
    }
    return "";
}

}  // namespace engine
