#include "api/unit_handler.hpp"

#include "gst_engine/uqc.hpp"
#include "store/json_write.hpp"

namespace cq {

Response handle_list_units(const Request&) {
    std::string body = "[";
    for (const UqcUnit& unit : uqc_units()) {
        if (body.size() > 1) body += ',';
        body += "{\"code\":";
        write_json_string(body, unit.code);
        body += ",\"name\":";
        write_json_string(body, unit.name);
        body += '}';
    }
    body += ']';
    return Response::json(std::move(body));
}

}  // namespace cq
