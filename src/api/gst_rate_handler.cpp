#include "api/gst_rate_handler.hpp"

#include "gst_engine/gst_rates.hpp"
#include "store/json_write.hpp"

namespace cq {

Response handle_list_gst_rates(const Request&) {
    std::string body = "[";
    for (const GstRate& rate : gst_rates()) {
        if (body.size() > 1) body += ',';
        body += "{\"rate\":";
        write_json_number(body, rate.percent);
        body += ",\"current\":";
        body += rate.current ? "true" : "false";
        body += '}';
    }
    body += ']';
    return Response::json(std::move(body));
}

}  // namespace cq
