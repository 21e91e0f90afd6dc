#pragma once
// Installs the Google clients in the cloud worker: the Drive client for storage type 1, the
// speech client for type 4 and the YouTube client for type 5.

void InstallGoogleCloudClients();
