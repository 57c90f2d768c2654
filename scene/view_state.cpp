#include "scene/view_state.h"

CViewState viewState;
std::vector<std::unique_ptr<CDrawer>> drawerList;
