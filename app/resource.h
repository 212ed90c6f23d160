// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDD_ABOUT 101
#define IDC_VISIT_SITE 1000
