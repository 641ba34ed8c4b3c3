#include "rovivev/version.hpp"
