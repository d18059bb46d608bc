#include "app/startup.hpp"
#include "updater/update_key.hpp"

int main(int argc, char** argv) { return cq::run_app(argc, argv, cq::release_update_key()); }
