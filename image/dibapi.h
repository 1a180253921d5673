// The image library: device-independent bitmap routines as free functions.
#pragma once
