#include "api/store_status_handler.hpp"

#include <nlohmann/json.hpp>

namespace cq {

Response handle_store_status(AppState& state, const Request&) {
    const SaveStatus s = state.store.save_status();
    nlohmann::ordered_json answer{{"saved", s.saved}};
    if (!s.saved) {
        answer["error"] = s.error;
        answer["since"] = s.since;
        answer["unsaved_changes"] = s.unsaved_changes;
    }
    if (std::string aside = state.store.recovered_from(); !aside.empty()) answer["recovered_from"] = aside;
    if (!s.read_only.empty()) answer["read_only"] = s.read_only;
    return Response::json(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace cq
