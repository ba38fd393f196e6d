// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/OperationState.h"

// Only the busy counter's step from 0 to 1 emits busyChanged; nested busy scopes and the
// views-busy counter change the count silently.
TOperationState::TScope::TScope(int* counter, TOperationState* state) : m_counter(counter), m_state(state) {
    if (++*m_counter == 1 && m_counter == &m_state->m_busy)
        emit m_state->busyChanged(true);
}

void TOperationState::TScope::release() {
    if (!m_counter || !m_state)
        return;
    // The counter is taken and cleared first, so a later release or the destructor does nothing.
    int* counter = m_counter;
    m_counter = nullptr;
    if (--*counter == 0 && counter == &m_state->m_busy)
        emit m_state->busyChanged(false);
}

// Repeated requests emit stopRequested once until ClearStop resets the flag.
void TOperationState::RequestStop() {
    if (m_stop)
        return;
    m_stop = true;
    emit stopRequested();
}
