#pragma once

// Registers the application's services, the support layer's among them.
void setupDI();
