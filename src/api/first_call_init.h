// The one-time initialisation that the first call after load runs, whatever its number.
#ifndef TNV_API_FIRST_CALL_INIT_H_
#define TNV_API_FIRST_CALL_INIT_H_

namespace tnv {

struct Globals;

void FirstCallInit(Globals& globals);

}  // namespace tnv

#endif  // TNV_API_FIRST_CALL_INIT_H_
