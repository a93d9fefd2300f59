// The stored form of the workspace: the nine lists in a fixed key order, compact JSON.

import { saveWorkspace } from '../bridge/commands';
import { workspaceKeys, type WorkspaceState } from './types';

export function serializeWorkspace(state: WorkspaceState): string {
  const doc: Record<string, unknown> = {};
  for (const key of workspaceKeys) doc[key] = state[key];
  return JSON.stringify(doc);
}

export function saveWorkspaceState(state: WorkspaceState): Promise<true> {
  return saveWorkspace(serializeWorkspace(state));
}
