#pragma once
// A rule file that reaches upward: the layer check must refuse this tree.
#include "app/acima.hpp"
