#pragma once
// F7: payment and shipping types and their costs.
void EditPaymentTypes();
