// Stands for the real header.
#pragma once
