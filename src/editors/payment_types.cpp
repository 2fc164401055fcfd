#include "editors/payment_types.h"

void EditPaymentTypes() {}
