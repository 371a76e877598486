// Which tokens this participant may move: a player only his own and those he shares.
import { ownsToken, type ReadonlyToken } from '../core/helpers';
import { session } from '../core/session';

export function canControl(token: ReadonlyToken): boolean {
  return session.role !== 'player' || ownsToken(token);
}
