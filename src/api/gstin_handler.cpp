#include "api/gstin_handler.hpp"

#include "api/query_params.hpp"
#include "gst_engine/gstin.hpp"
#include "store/json_write.hpp"

namespace cq {

Response handle_gstin_check(const Request& req) {
    const std::string gstin = query_param(req.query, "gstin").value_or("");
    const auto problem = gstin_problem(gstin);
    std::string body = "{\"gstin\":";
    write_json_string(body, gstin);
    body += ",\"valid\":";
    body += problem ? "false" : "true";
    if (problem) {
        body += ",\"error\":";
        write_json_string(body, *problem);
    } else if (!gstin.empty()) {
        body += ",\"state_code\":";
        write_json_string(body, gstin_state_code(gstin));
    }
    body += '}';
    return Response::json(std::move(body));
}

}  // namespace cq
