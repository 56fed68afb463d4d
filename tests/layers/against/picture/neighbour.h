// A header beside its includer.
#pragma once
