#pragma once
// Connects the lower layers' hooks to the program's windows at start-up: warnings through the dialog
// layer, downloads through the HTTP client, event pumping during transfers, the FTP log viewer.

void installprogramservices();
