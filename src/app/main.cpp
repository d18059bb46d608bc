#include "app/startup.hpp"

int main(int argc, char** argv) { return cq::run_app(argc, argv); }
