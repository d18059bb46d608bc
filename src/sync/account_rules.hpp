// The pure rules of linking an account: identities and names derived from the
// e-mail address, the cloud addresses, the trimming of edited settings, the
// reading of the cloud's login answer and the texts answered to the user.
#pragma once

#include <string>
#include <string_view>

namespace cq::account {

// "usr_" + the address with every '@' and '.' turned into '_'.
std::string offline_identity(std::string_view email);
// The part before the first '@' (the whole address when it has none).
std::string display_name(std::string_view email);
// The address without one trailing "/api/data", then without trailing '/'.
std::string cloud_base(std::string_view url);
// cloud_base(url) + "/api/auth/login".
std::string login_url(std::string_view url);
// The text without surrounding white space (ASCII and Unicode spaces).
std::string trim_space(std::string_view text);

// What the cloud's login answer gives; each is empty when absent or not text.
struct LoginAnswer {
    std::string user_id, full_name, access_token;
};
// Reads data.user.id, data.user.full_name and data.session.access_token.
// Throws std::runtime_error with the JSON reader's message when `body` is not JSON.
LoginAnswer read_login_answer(std::string_view body);

// {"email":..,"password":..} for the cloud login.
std::string login_request_body(const std::string& email, const std::string& password);

std::string online_link_message(std::string_view email);
std::string offline_link_message(std::string_view email);
// The error told when the cloud answers the login with an error status.
std::string refused_login_message(long status);

}  // namespace cq::account
