// What a start does with the journal beside the store file.
//
// A journal that extends the store file as read is replayed in order. A torn
// last record (a crash during its append) is cut off and logged. Damage with
// more after it (a record, its length or number, zero bytes in the middle), or
// a record that does not apply, ends the replay there: the whole journal is
// first copied aside as "data.corrupt-<UTC stamp>.journal", then cut to the
// records applied.
//
// A fold beside the saves leaves, while it runs, the folding journal
// ("<journal>.folding", extending the store file) and the journal extending
// the folding journal: a start applies the store file, the folding journal
// and the journal, and the store folds again. A folding journal beside a
// journal that extends the store file itself is a left-over of a finished
// fold (or a copy of the journal) and is not read.
//
// A journal that extends another store file is left out when the fold that
// wrote the store file left its new journal beside it (a crash between the
// fold's two renames: the file holds the journal's changes); the saves that
// new journal holds (those made during a fold beside the saves) are applied,
// and the first save then writes the store whole. Otherwise the
// store file was changed under it: the journal is moved aside whole, none of
// it applied, and its records are tried on the store as loaded, to say whether
// they can be replayed later. The same holds for a journal beside a store file
// that was set aside or is missing. A journal that holds no record is only
// left out.
//
// Nothing is overwritten: a journal that cannot be kept aside stays where it
// is, and the store then writes itself whole without a journal.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "store/journal_aside.hpp"
#include "store/journal_file.hpp"
#include "store/store.hpp"

namespace cq {

// `data` was read from `file` with stamp `base`; without a base it is not
// that file (`why` says what became of it) and no record is applied. `reread`
// gives the data as read again, should a record fail half way. Fills
// `journal` for Store::use_journal.
void load_journal(const std::filesystem::path& file, const SecretCodec& codec, std::optional<StoreStamp> base,
                  KeptJournal::Why why, AppData& data, const std::function<AppData()>& reread, LoadLog log,
                  JournalLoad& journal);

}  // namespace cq
